#include "jobs/HookSpool.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

class HookSpoolTest : public ::testing::Test {
protected:
    QString put(const QString& name, const QByteArray& content,
                std::optional<QDateTime> modified = std::nullopt) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (modified) {
            const qint64 ms = modified->toMSecsSinceEpoch();
            struct timeval times[2];
            times[0] = times[1] = timeval{time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)};
            ::utimes(QFile::encodeName(path).constData(), times);
        }
        return path;
    }
    QStringList names() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir_;
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
};

} // namespace

TEST_F(HookSpoolTest, OneListingPerTickSharedByBothAgents) {
    HookSpool spool(dir_.path());
    put("claude-100-7.json", "{\"hook_event_name\":\"Stop\"}");
    put("codex-100-8.json", "{\"type\":\"agent-turn-complete\"}");
    const auto claude = spool.take("claude", t0);
    ASSERT_EQ(claude.size(), 1u);
    EXPECT_EQ(claude[0].agent, "claude");
    EXPECT_EQ(claude[0].payload.value("hook_event_name").toString(), "Stop");
    EXPECT_TRUE(names().isEmpty());

    put("codex-101-9.json", "{\"type\":\"late\"}");
    const auto codex = spool.take("codex", t0); // same tick: no new listing
    ASSERT_EQ(codex.size(), 1u);
    EXPECT_EQ(codex[0].payload.value("type").toString(), "agent-turn-complete");

    const auto later = spool.take("codex", t0.addSecs(5));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].payload.value("type").toString(), "late");
    EXPECT_TRUE(spool.pending().empty());
}

TEST_F(HookSpoolTest, ReadsOnlyFinishedEventFiles) {
    HookSpool spool(dir_.path());
    put(".claude-7-100.tmp", "{}");
    put(".claude-7-100.json", "{}");
    put("notes.txt", "{}");
    put("claude-100-7.json", "[1, 2]");
    put("claude-100-8.json", "");
    put("claude-100-9.json", "{broken");
    put("gemini-100-7.json", "{\"a\":1}");
    put("plain.json", "{\"a\":2}");
    QDir(dir_.path()).mkdir("folder-1.json");

    EXPECT_TRUE(spool.take("claude", t0).empty());
    EXPECT_EQ(names(), QStringList({".claude-7-100.json", ".claude-7-100.tmp", "folder-1.json",
                                    "notes.txt"}));
    ASSERT_EQ(spool.pending().size(), 2u);
    const QStringList agents = {spool.pending()[0].agent, spool.pending()[1].agent};
    EXPECT_TRUE(agents.contains("gemini"));
    EXPECT_TRUE(agents.contains("plain.json")); // a name without "-" is the whole name
    // Nobody takes them this tick either: the next drain lets them go.
    spool.take("codex", t0);
    EXPECT_EQ(spool.pending().size(), 2u);
    spool.take("claude", t0.addSecs(5));
    EXPECT_TRUE(spool.pending().empty());
}

TEST_F(HookSpoolTest, EventsNobodyTakesAreNotHeldBeyondATick) {
    HookSpool spool(dir_.path());
    spool.want("claude");
    spool.want("codex");
    // A thousand events a tick of an agent the program does not follow: what is held never
    // grows past one tick's worth.
    for (int tick = 0; tick < 3; ++tick) {
        for (int i = 0; i < 1000; ++i)
            put(QString("gemini-%1-%2.json").arg(tick).arg(i), "{\"session_id\":\"g\"}");
        put(QString("codex-%1-1.json").arg(tick), "{}");
        EXPECT_TRUE(spool.take("claude", t0.addSecs(5 * tick)).empty());
        EXPECT_EQ(spool.take("codex", t0.addSecs(5 * tick)).size(), 1u);
        EXPECT_EQ(spool.pending().size(), 1000u);
        EXPECT_TRUE(names().isEmpty());
    }
    spool.take("claude", t0.addSecs(15));
    EXPECT_TRUE(spool.pending().empty());
}

TEST_F(HookSpoolTest, AFileTooBigForAnEventIsDroppedUnread) {
    HookSpool spool(dir_.path());
    // A sparse 3 GB file costs no disk; reading it whole would cost the memory.
    {
        QFile huge(dir_.filePath("claude-1-1.json"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(3'000'000'000LL));
    }
    // Exactly at the cap is still an event; one byte more is not.
    const QByteArray head = "{\"hook_event_name\":\"Stop\",\"pad\":\"";
    const QByteArray atCap =
        head + QByteArray(HookSpool::maxEventBytes - head.size() - 2, 'x') + "\"}";
    ASSERT_EQ(atCap.size(), HookSpool::maxEventBytes);
    put("claude-1-2.json", atCap);
    put("claude-1-3.json", atCap.left(atCap.size() - 2) + "x\"}");

    const auto events = spool.take("claude", t0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.value("hook_event_name").toString(), "Stop");
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(HookSpoolTest, EventsComeOutByModificationTime) {
    HookSpool spool(dir_.path());
    const QDateTime ten = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
    put("claude-1-1.json", "{\"n\":5}", ten.addSecs(5));
    put("claude-1-2.json", "{\"n\":1}", ten.addSecs(1));
    put("claude-1-3.json", "{\"n\":3}", ten.addSecs(3));
    const auto events = spool.take("claude", t0);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].payload.value("n").toInt(), 1);
    EXPECT_EQ(events[1].payload.value("n").toInt(), 3);
    EXPECT_EQ(events[2].payload.value("n").toInt(), 5);
    EXPECT_EQ(events[0].at, ten.addSecs(1));
}

TEST_F(HookSpoolTest, MissingFolderGivesNothing) {
    HookSpool spool(dir_.path() + "/absent");
    EXPECT_TRUE(spool.take("claude", t0).empty());
    EXPECT_EQ(spool.drainedAt(), t0);
}

TEST_F(HookSpoolTest, APipeNamedLikeAnEventDoesNotBlock) {
    HookSpool spool(dir_.path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.filePath("claude-1-1.json")).constData(), 0600), 0);
    EXPECT_TRUE(spool.take("claude", t0).empty());
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(HookSpoolTest, ADrainReadsAFewMiBOldestFirstAndLeavesTheRestForTheNextTick) {
    HookSpool spool(dir_.path());
    // Ten events of a quarter of a drain each, written in an order their times do not follow.
    const QByteArray head = "{\"n\":%1,\"pad\":\"";
    const qint64 size = HookSpool::maxDrainBytes / 4 - 1000;
    const QDateTime ten = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
    for (int n : {7, 2, 9, 0, 5, 1, 8, 3, 6, 4}) {
        const QByteArray start = QString::fromLatin1(head).arg(n).toLatin1();
        put(QString("claude-1-%1.json").arg(n),
            start + QByteArray(size - start.size() - 2, 'x') + "\"}", ten.addSecs(n));
    }
    QList<int> order;
    QList<qsizetype> left;
    for (int tick = 0; tick < 3; ++tick) {
        for (const auto& event : spool.take("claude", t0.addSecs(5 * tick)))
            order << event.payload.value("n").toInt();
        left << names().size();
    }
    EXPECT_EQ(order, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(left, QList<qsizetype>({6, 2, 0}));

    // Empty files count too: a flood of them is opened a bounded number at a time.
    const qint64 perDrain = HookSpool::maxDrainBytes / HookSpool::minFileCost;
    for (int i = 0; i < perDrain + 10; ++i)
        put(QString("claude-2-%1.json").arg(i), "{}");
    EXPECT_EQ(qint64(spool.take("claude", t0.addSecs(15)).size()), perDrain);
    EXPECT_EQ(names().size(), 10);
}

TEST(HookSpoolText, FreeTextIsCutToFitAScreen) {
    const qsizetype max = HookSpool::maxFreeTextLength;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA7"); // two UTF-16 units
    const struct {
        QString text, expected;
    } cases[] = {
        {"Bash", "Bash"},
        {QString(max, u'a'), QString(max, u'a')},
        {QString(max + 1, u'a'), QString(max, u'a') + QChar(0x2026)},
        {QString(300'000, u'T'), QString(max, u'T') + QChar(0x2026)},
        // The cut would fall inside the last character: it goes whole.
        {QString(max - 1, u'a') + emoji + "b", QString(max - 1, u'a') + QChar(0x2026)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HookSpool::freeText(c.text), c.expected) << c.text.size();
}
