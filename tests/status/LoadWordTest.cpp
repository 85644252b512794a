// The load word, the almost-out-of-memory rule and the why lines, over fixed readings.

#include "status/LoadWord.h"

#include <clocale>
#include <gtest/gtest.h>
#include <QLocale>

namespace {

using LoadWord::Readings;

// A 16 GB total keeps the memory rules from seeing a zero RAM figure. Every other reading keeps
// its default.
Readings base() {
    Readings r;
    r.ramGB = 16;
    return r;
}

// An app's title also serves as its lead.
Workload app(const QString& title, double cpu) {
    Workload w;
    w.kind = Workload::Kind::app;
    w.title = title;
    w.lead = title;
    w.cpu = cpu;
    return w;
}

// A worktree's lead may differ from its title. because() then names the lead inside the worktree.
Workload worktree(const QString& title, const QString& lead, double cpu) {
    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = title;
    w.lead = lead;
    w.cpu = cpu;
    return w;
}

} // namespace

// The cases fix the precedence. Pressure 4 (squeezed) beats heat of 2 or more (throttled), which
// beats swap. Swap of 8 GB, or pressure 2 with 4 GB, is squeezed. Fair heat (warm) beats a busy
// history. Busy needs at least eight trailing readings, each at 85 or more.
TEST(LoadWord, WordsInTheirOrder) {
    struct Case {
        const char* what;
        int thermal;
        int32_t pressure;
        double swapUsed, swapTotal;
        std::vector<double> history;
        std::optional<QString> expected;
    };
    const std::vector<double> busy(8, 100.0);
    std::vector<double> oneLow(8, 100.0);
    oneLow[3] = 84.9;
    const Case cases[] = {
        {"critical pressure beats serious heat", 2, 4, 0, 0, {}, "squeezed"},
        {"serious heat beats swap use", 2, 2, 5, 64, {}, "throttled"},
        {"critical heat", 3, 1, 0, 0, {}, "throttled"},
        {"8 GB of swap", 0, 1, 8, 64, {}, "squeezed"},
        {"warning pressure and exactly 4 GB of swap", 0, 2, 4.0, 64, {}, "squeezed"},
        {"warning pressure and 3.9 GB of swap", 0, 2, 3.9, 64, busy, "busy"},
        {"warning pressure and 3.9 GB of swap, quiet", 0, 2, 3.9, 64, {}, std::nullopt},
        {"fair heat", 1, 1, 0, 0, busy, "warm"},
        {"seven readings of 100 %", 0, 1, 0, 0, std::vector<double>(7, 100.0), std::nullopt},
        {"eight readings, one at 84.9 %", 0, 1, 0, 0, oneLow, std::nullopt},
        {"eight readings of 85 % after a quiet one", 0, 1, 0, 0,
         [] {
             // One quiet reading followed by eight at 85 still reads busy, so only the trailing
             // eight count.
             std::vector<double> h{10};
             h.insert(h.end(), 8, 85.0);
             return h;
         }(),
         "busy"},
        {"nothing remarkable", 0, 1, 0, 0, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Readings r = base();
        r.thermal = c.thermal;
        r.pressure = c.pressure;
        r.swapUsedGB = c.swapUsed;
        r.swapTotalGB = c.swapTotal;
        r.cpuHistory = c.history;
        EXPECT_EQ(LoadWord::loadState(r), c.expected) << c.what;
    }
}

// Pressure 4 alone is critical. Otherwise swap must be nearly full and its used part must reach a
// quarter of RAM: 2.9 against 8 GB passes and against 64 GB fails. A zero RAM figure or no swap
// gives false.
TEST(LoadWord, MemoryCritical) {
    struct Case {
        int32_t pressure;
        double ram, used, total;
        bool expected;
    };
    const Case cases[] = {
        {4, 16, 0, 0, true},      // critical pressure, no swap at all
        {1, 8, 2.9, 3, true},     // free 0.1 < 0.24 and 2.9 >= 2
        {1, 64, 2.9, 3, false},   // 2.9 < 16
        {1, 16, 0, 0, false},     // no swap
        {1, 0, 2.9, 3, false},    // no memory figure
        {2, 8, 2.0, 3, false},    // a third of the swap free
        {1, 8, 1.99, 2.0, false}, // nearly full but less than a quarter of the memory
    };
    for (const Case& c : cases) {
        Readings r = base();
        r.pressure = c.pressure;
        r.ramGB = c.ram;
        r.swapUsedGB = c.used;
        r.swapTotalGB = c.total;
        EXPECT_EQ(LoadWord::memoryCritical(r), c.expected)
            << c.pressure << " " << c.ram << " " << c.used << "/" << c.total;
    }
}

// At most two workloads at or above the threshold are named, in list order, with CPU truncated:
// 90.7 shows as 90%. Titles lose the seven-character suffix, as with 3f9a2c1 and 1234567, while
// feature-facade stays whole. A lead equal to the title is not repeated. A threshold above
// everyone, or an empty list, gives nullopt.
TEST(LoadWord, BusyPhraseLabelsAtMostTwo) {
    const std::vector<Workload> list{
        app("Editor", 90.7),
        worktree("agent-3f9a2c1", "agent-3f9a2c1", 50),
        worktree("fix-1234567", "node", 30),
    };
    EXPECT_EQ(LoadWord::because(list, 25),
              QStringLiteral("Editor (90%) and an agent worktree (50%)"));
    EXPECT_EQ(LoadWord::because({list[2]}, 25), QStringLiteral("node in the fix worktree (30%)"));
    EXPECT_EQ(LoadWord::because({worktree("agent-3f9a2c1", "agent", 30)}, 25),
              QStringLiteral("agent in an agent worktree (30%)"));
    EXPECT_EQ(LoadWord::because({worktree("feature-facade", "feature-facade", 26)}, 25),
              QStringLiteral("the feature-facade worktree (26%)"));
    EXPECT_EQ(LoadWord::because(list, 91), std::nullopt);
    EXPECT_EQ(LoadWord::because({}, 0), std::nullopt);
}

// whyLines keys its lines by reason. The load line starts at 60 % and names workloads at 25 % or
// more. Heat starts at state 1. The battery line needs a battery that is not on AC and names
// workloads at 15 % or more, which is why Browser at 20 % shows there but not under load. Ten days
// of uptime turns the swap line into restart advice.
TEST(LoadWord, WhyLines) {
    const std::vector<Workload> busy{app("Editor", 40), app("Browser", 20)};
    // An empty clause keeps the memory lines free of a culprit tail.
    auto noClause = [] { return QString(); };
    struct Case {
        const char* what;
        Readings readings;
        std::vector<Workload> workloads;
        std::map<QString, QString> expected;
    };
    // Each case starts from base() and applies one change.
    auto with = [](auto change) {
        Readings r = base();
        change(r);
        return r;
    };
    const Case cases[] = {
        {"59.9 % gives no load line", with([](Readings& r) { r.cpuPercent = 59.9; }), busy, {}},
        {"60 % with a workload at 25 %",
         with([](Readings& r) { r.cpuPercent = 60; }),
         busy,
         {{"load", "Busy because of Editor (40%)"}}},
        {"60 % with nobody at 25 %",
         with([](Readings& r) { r.cpuPercent = 60; }),
         {app("Editor", 24.9)},
         {{"load", "Busy, but no single process stands out"}}},
        {"fair heat",
         with([](Readings& r) { r.thermal = 1; }),
         busy,
         {{"heat", "Warm because of Editor (40%)"}}},
        {"critical heat, nobody to blame",
         with([](Readings& r) { r.thermal = 3; }),
         {},
         {{"heat", "Warm, but no single process stands out"}}},
        {"on battery",
         with([](Readings& r) {
             r.hasBattery = true;
             r.onAC = false;
         }),
         busy,
         {{"battery", "Draining on battery: Editor (40%) and Browser (20%)"}}},
        {"on battery, nothing at 15 %",
         with([](Readings& r) {
             r.hasBattery = true;
             r.onAC = false;
         }),
         {app("Editor", 14)},
         {}},
        {"no battery never drains", with([](Readings& r) { r.onAC = false; }), busy, {}},
        {"critical pressure without swap",
         with([](Readings& r) { r.pressure = 4; }),
         {},
         {{"memory", "Almost out of memory: the kernel reports critical pressure"}}},
        {"nearly full swap",
         with([](Readings& r) {
             r.ramGB = 8;
             r.swapUsedGB = 2.9;
             r.swapTotalGB = 3;
         }),
         {},
         {{"memory", "Almost out of memory: swap 3 of 3 GB used"}}},
        {"swapping after a day",
         with([](Readings& r) {
             r.swapUsedGB = 9;
             r.swapTotalGB = 20;
             r.uptimeSeconds = 86400;
         }),
         {},
         {{"memory", "Swapping 9 GB · memory is tight"}}},
        {"swapping after ten days",
         with([](Readings& r) {
             r.swapUsedGB = 9;
             r.swapTotalGB = 20;
             r.uptimeSeconds = 10 * 86400;
         }),
         {},
         {{"memory", "Swapping 9 GB after 10 days up · a restart clears it"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadWord::whyLines(c.readings, c.workloads, noClause), c.expected) << c.what;
}

TEST(LoadWord, MemoryLinesCarryTheCulpritClause) {
    // Several processes take "hold", one takes "holds". Figures under 10 GB keep one decimal and
    // larger ones are whole: 12.4 gives 12.
    EXPECT_EQ(LoadWord::culpritClause("python \u00d73", 3, 12.4),
              QStringLiteral(" · python ×3 hold 12 GB"));
    EXPECT_EQ(LoadWord::culpritClause("Xcode", 1, 1.26), QStringLiteral(" · Xcode holds 1.3 GB"));
    EXPECT_EQ(LoadWord::culpritClause("Xcode", 1, 10), QStringLiteral(" · Xcode holds 10 GB"));
    // Exact halves go to the even neighbour, as C's formatting does.
    EXPECT_EQ(LoadWord::culpritClause("Xcode", 1, 12.5), QStringLiteral(" · Xcode holds 12 GB"));
    EXPECT_EQ(LoadWord::culpritClause("Xcode", 1, 13.5), QStringLiteral(" · Xcode holds 14 GB"));
    // 2.25 is exact in binary, so its half goes to the even 2.2.
    EXPECT_EQ(LoadWord::culpritClause("Xcode", 1, 2.25), QStringLiteral(" · Xcode holds 2.2 GB"));

    Readings r = base();
    r.pressure = 4;
    // asked counts clause calls. Only the critical-pressure line asks for one, so after both lines
    // it is 1.
    int asked = 0;
    auto clause = [&] {
        ++asked;
        return LoadWord::culpritClause("python \u00d73", 3, 12.4);
    };
    EXPECT_EQ(LoadWord::whyLines(r, {}, clause)["memory"],
              QStringLiteral("Almost out of memory: the kernel reports critical pressure · python ×3 "
                             "hold 12 GB"));
    // After ten days up the line says to restart and names nobody.
    r.pressure = 1;
    r.swapUsedGB = 9;
    r.uptimeSeconds = 10 * 86400;
    EXPECT_EQ(LoadWord::whyLines(r, {}, clause)["memory"],
              QStringLiteral("Swapping 9 GB after 10 days up · a restart clears it"));
    EXPECT_EQ(asked, 1);
}

// A German locale, both in C's LC_NUMERIC and in Qt's default, must not turn the decimal point
// into a comma. Both locales are restored so that later tests see the old ones.
TEST(LoadWord, NumbersIgnoreThePersonsLocale) {
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(LoadWord::culpritClause("Xcode", 1, 1.26), QStringLiteral(" · Xcode holds 1.3 GB"));
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, saved.c_str());
}
