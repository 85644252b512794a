// The job list's rows and footer, and each state's look, from plain jobs at a fixed time.

#include "ui/panel/model/PanelJobsModel.h"

#include <gtest/gtest.h>

namespace {

// A fixed instant in UTC, so every duration below is the same on each run and in each time zone.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);

QDateTime before(int seconds) {
    return kNow.addSecs(-seconds);
}

// A default job started 10 minutes ago and has been in its state for 3 minutes. It has no end.
Job job(const QString& id, std::optional<Job::State> state, const QString& source = "render") {
    Job j;
    j.id = id;
    j.source = source;
    j.title = QStringLiteral("title ") + id;
    j.state = state;
    j.startedAt = before(600);
    j.since = before(180);
    return j;
}

// Running jobs with ids "0" to "n-1", so a row's id can be compared with its index to check the
// order.
std::vector<Job> jobs(int n) {
    std::vector<Job> out;
    for (int i = 0; i < n; ++i)
        out.push_back(job(QString::number(i), Job::running()));
    return out;
}

} // namespace

// Collapsed, the list shows at most 4 rows; expanded, at most 8. "N more" counts only the hidden
// jobs up to the eighth. With 10 jobs, that is 8-4 = 4 more, not 6, and 12 jobs also give "4
// more". The list shows no footer when 4 or fewer jobs fit collapsed.
TEST(PanelJobsModel, ShowsFourOrEightRowsAndCountsOnlyUpToTheEighth) {
    struct Case {
        int jobs;
        bool showAll;
        int rows;
        std::optional<QString> footer;
    };
    const std::vector<Case> cases = {
        {0, false, 0, std::nullopt},
        {0, true, 0, std::nullopt},
        {1, false, 1, std::nullopt},
        {4, false, 4, std::nullopt},
        {5, false, 4, "1 more"},
        {5, true, 5, "Show fewer"},
        {10, false, 4, "4 more"},
        {10, true, 8, "Show fewer"},
        {12, false, 4, "4 more"},
        {12, true, 8, "Show fewer"},
        // Expanded, then shrunk: the rows that are left and the way back.
        {3, true, 3, "Show fewer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, showAll " << c.showAll);
        const PanelJobsModel m =
            PanelJobsModel::make(jobs(c.jobs), "Waiting for you", c.showAll, kNow);
        ASSERT_EQ(int(m.rows.size()), c.rows);
        EXPECT_EQ(m.footer, c.footer);
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(m.rows[size_t(i)].id, QString::number(i)); // in the order given
        EXPECT_EQ(m.title, QStringLiteral("Waiting for you"));
    }
}

// Each state maps to one symbol, one colour and one phrase.
TEST(PanelJobsModel, EachStateHasItsSymbolColourAndWords) {
    using C = PaletteColor;
    struct Case {
        Job::State state;
        const char* symbol;
        C color;
        QString word;
    };
    // Started 1h 29m ago, ended 4m ago, state changed 3m ago.
    const std::vector<Case> cases = {
        {Job::needsYou(Job::Reason::permission), "hand.raised.fill", C::lensTeal,
         QStringLiteral("Waiting for your approval · 3m")},
        {Job::needsYou(Job::Reason::input), "hand.raised.fill", C::lensTeal,
         QStringLiteral("Waiting for your answer · 3m")},
        {Job::needsYou(Job::Reason::blocked), "hand.raised.fill", C::lensTeal,
         QStringLiteral("Blocked · 3m")},
        // A running job with an end measures up to the end, not to now.
        {Job::running(), "circle.dotted", C::moonlight, QStringLiteral("Working · 1h 25m")},
        {Job::done(), "checkmark.circle.fill", C::okGreen,
         QStringLiteral("Finished · took 1h 25m · 3m ago")},
        {Job::failed(), "xmark.octagon.fill", C::alert, QStringLiteral("Failed · 3m ago")},
        {Job::cancelled(), "stop.circle", C::moonText, QStringLiteral("Cancelled · 3m ago")},
        {Job::stuck(), "exclamationmark.circle", C::glow, QStringLiteral("Stuck, it says · 3m")},
    };
    for (const Case& c : cases) {
        Job j = job("a", c.state);
        // The run lasts from 89m30s ago to 4m ago, which is 85m30s. It reads "1h 25m", so partial
        // minutes are dropped.
        j.startedAt = before(89 * 60 + 30);
        j.endedAt = before(4 * 60);
        // 3m59s reads as "3m", which shows truncation rather than rounding.
        j.since = before(3 * 60 + 59);
        const PanelJobRowModel row = PanelJobRowModel::make(j, kNow);
        SCOPED_TRACE(c.word.toStdString());
        ASSERT_TRUE(row.look);
        EXPECT_EQ(row.look->symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(row.look->color, c.color);
        EXPECT_EQ(row.look->word, c.word);
        // Only a waiting job's words take the state's colour.
        EXPECT_EQ(row.wordColor, Job::isNeedsYou(c.state) ? C::lensTeal : C::moonText);
    }
}

// A duration never reads less than a minute: a 30-second run reads "took 1m", and zero seconds
// since the change reads "1m ago".
TEST(PanelJobsModel, DurationsReadAtLeastOneMinuteAndRunToNowWithoutAnEnd) {
    Job j = job("a", Job::done());
    j.startedAt = before(30);
    j.since = before(0);
    EXPECT_EQ(PanelJobRowModel::make(j, kNow).look->word,
              QStringLiteral("Finished · took 1m · 1m ago"));
    // job() sets no end, so the running time runs to kNow: 65 minutes gives "1h 5m".
    j.state = Job::running();
    j.startedAt = before(65 * 60);
    EXPECT_EQ(PanelJobRowModel::make(j, kNow).look->word, QStringLiteral("Working · 1h 5m"));
    // A clock that went backwards still reads 1m.
    j.state = Job::needsYou(Job::Reason::input);
    // The change time lies 2 minutes after kNow, yet the age still reads 1m.
    j.since = kNow.addSecs(120);
    EXPECT_EQ(PanelJobRowModel::make(j, kNow).look->word,
              QStringLiteral("Waiting for your answer · 1m"));
}

// The glyph is chosen four ways. A logo with a state gets a badge and the state symbol, with size
// 0. A logo alone gets neither. Without a logo, a state draws its symbol at size 13 in the state's
// colour, and no state draws a size-6 dot. "claude code" in lower case still finds the Claude
// logo.
TEST(PanelJobsModel, TheGlyphIsTheLogoWithABadgeOrTheStateSymbolOrADot) {
    struct Case {
        QString source;
        std::optional<Job::State> state;
        std::optional<QString> logo;
        bool badge;
        QString symbol;
        qreal size;
        PaletteColor color;
    };
    const std::vector<Case> cases = {
        {"claude code", Job::needsYou(Job::Reason::permission), "Claude", true, "hand.raised.fill",
         0, PaletteColor::lensTeal},
        {"Claude", std::nullopt, "Claude", false, "", 0, PaletteColor::moonText},
        {"Final Cut Pro", Job::failed(), std::nullopt, false, "xmark.octagon.fill", 13,
         PaletteColor::alert},
        {"Final Cut Pro", std::nullopt, std::nullopt, false, "circle.fill", 6,
         PaletteColor::moonText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        Job j = job("a", c.state, c.source);
        // The fact texts come out in the order given, whatever their kind.
        j.facts = {Job::Fact{Job::Fact::Kind::usage, "Running 5m · CPU 12%", std::nullopt},
                   Job::Fact{Job::Fact::Kind::file, "out.mov", std::nullopt}};
        const PanelJobRowModel row = PanelJobRowModel::make(j, kNow);
        EXPECT_EQ(row.logo, c.logo);
        EXPECT_EQ(row.badge, c.badge);
        EXPECT_EQ(row.glyphSymbol, c.symbol);
        EXPECT_EQ(row.glyphSize, c.size);
        EXPECT_EQ(row.glyphColor, c.color);
        EXPECT_EQ(row.look.has_value(), c.state.has_value()); // a facts-only job has no words
        EXPECT_EQ(row.facts, QStringList({"Running 5m · CPU 12%", "out.mov"}));
        EXPECT_EQ(row.source, c.source);
    }
}

// Job::State is a std::variant, and only its Done alternative with an output gets the reveal. The
// note and the help text are set whatever the state.
TEST(PanelJobsModel, OnlyAFinishedJobWithAnOutputOffersToShowIt) {
    for (const auto& state : {Job::done(), Job::failed(), Job::running(), Job::cancelled()}) {
        Job j = job("a", state);
        EXPECT_FALSE(PanelJobRowModel::make(j, kNow).reveal);
        j.output = QStringLiteral("/tmp/out.mov");
        j.note = QStringLiteral("rendered the teaser");
        const PanelJobRowModel row = PanelJobRowModel::make(j, kNow);
        EXPECT_EQ(row.reveal.has_value(), std::holds_alternative<Job::Done>(state));
        EXPECT_EQ(row.note, j.note);
        EXPECT_EQ(row.revealHelp, QStringLiteral("Show in Folder"));
    }
}
