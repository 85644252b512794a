#include "jobs/HookSpool.h"

#include "support/WaitUntil.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class HookSpoolTest : public ::testing::Test {
protected:
    // Written as the helper writes: whole, then renamed into place, so a reader at work meanwhile
    // never sees half of it.
    QString put(const QString& name, const QByteArray& content,
                std::optional<QDateTime> modified = std::nullopt) {
        const QString path = dir_.filePath(name);
        const QString temporary = dir_.filePath(".put-in-progress");
        QFile f(temporary);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (modified) {
            const qint64 ms = modified->toMSecsSinceEpoch();
            struct timeval times[2];
            times[0] = times[1] = timeval{time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)};
            ::utimes(QFile::encodeName(temporary).constData(), times);
        }
        EXPECT_EQ(
            ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()),
            0);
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
    // Events of almost 1 MiB, written in an order their times do not follow: one drain reads
    // as many as fit its budget.
    const QByteArray head = "{\"n\":%1,\"pad\":\"";
    const qint64 size = HookSpool::maxEventBytes - 1000;
    const int perDrain = int(HookSpool::maxDrainBytes / size);
    const int count = perDrain + perDrain / 2;
    const QDateTime ten = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
    std::vector<int> written(count);
    std::iota(written.begin(), written.end(), 0);
    std::reverse(written.begin(), written.end());
    std::rotate(written.begin(), written.begin() + 3, written.end());
    for (int n : written) {
        const QByteArray start = QString::fromLatin1(head).arg(n).toLatin1();
        put(QString("claude-1-%1.json").arg(n),
            start + QByteArray(size - start.size() - 2, 'x') + "\"}", ten.addSecs(n));
    }
    QList<int> order;
    QList<qsizetype> left;
    for (int tick = 0; tick < 2; ++tick) {
        for (const auto& event : spool.take("claude", t0.addSecs(5 * tick)))
            order << event.payload.value("n").toInt();
        left << names().size();
    }
    QList<int> expected(count);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(left, QList<qsizetype>({count - perDrain, 0}));

    // Empty files count too: a flood of them is opened a bounded number at a time.
    const qint64 files = HookSpool::maxDrainBytes / HookSpool::minFileCost;
    for (int i = 0; i < files + 10; ++i)
        put(QString("claude-2-%1.json").arg(i), "{}");
    EXPECT_EQ(qint64(spool.take("claude", t0.addSecs(15)).size()), files);
    EXPECT_EQ(names().size(), 10);
}

TEST_F(HookSpoolTest, EventsKeepOnlyWhatTheirDetectorReads) {
    HookSpool spool(dir_.path());
    spool.want("claude", {{"session_id", HookSpool::maxIdentifierLength}}, {"hook_event_name"});
    // A tool's whole output rides along with every event; held until the tick, it would cost
    // its size again for every event waiting.
    const QByteArray output(HookSpool::maxEventBytes - 200, 'o');
    put("claude-1-1.json",
        "{\"session_id\":\"s\",\"hook_event_name\":\"PostToolUse\",\"tool_response\":\"" + output +
            "\"}");
    put("gemini-1-2.json", "{\"session_id\":\"g\",\"anything\":[1]}");
    const auto claude = spool.take("claude", t0);
    ASSERT_EQ(claude.size(), 1u);
    EXPECT_EQ(claude[0].payload,
              (QJsonObject{{"session_id", "s"}, {"hook_event_name", "PostToolUse"}}));
    // An agent that named nothing keeps everything.
    ASSERT_EQ(spool.pending().size(), 1u);
    EXPECT_EQ(spool.pending()[0].payload,
              (QJsonObject{{"session_id", "g"}, {"anything", QJsonArray{1}}}));
}

TEST_F(HookSpoolTest, ALinkedSpoolIsReplacedAndWhatItNamesIsLeftWhole) {
    // The person's folder, and a link to it where the spool belongs.
    QTemporaryDir mine;
    QMap<QString, QByteArray> theirs;
    for (int i = 0; i < 12; ++i)
        theirs[QString("claude-1-%1.json").arg(i)] =
            QString(R"({"session_id":"s%1","hook_event_name":"Stop"})").arg(i).toUtf8();
    theirs["notes.txt"] = "mine";
    theirs[".claude-1-100.tmp"] = "{}";
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        QFile f(mine.filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
        // Old enough that a sweep of the spool's litter would take it.
        f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1),
                      QFileDevice::FileModificationTime);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(mine.path()).constData(), 0755), 0);
    const QString spoolPath = dir_.filePath("agent-events");
    ASSERT_TRUE(QFile::link(mine.path(), spoolPath));

    HookSpool spool(spoolPath);
    EXPECT_TRUE(spool.take("claude", t0).empty());

    // Every file is there byte for byte, and the folder keeps its mode.
    const QStringList left =
        QDir(mine.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.size(), theirs.size());
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        QFile f(mine.filePath(it.key()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(f.readAll(), it.value());
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(mine.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    // The spool is a private folder of its own now, and works as one.
    ASSERT_EQ(::lstat(QFile::encodeName(spoolPath).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    QFile event(spoolPath + "/claude-2-1.json");
    ASSERT_TRUE(event.open(QIODevice::WriteOnly));
    event.write(R"({"session_id":"x","hook_event_name":"Stop"})");
    event.close();
    EXPECT_EQ(spool.take("claude", t0.addSecs(5)).size(), 1u);
}

TEST_F(HookSpoolTest, WhatSitsUnderAnEventsNameIsRemovedNeverFollowed) {
    QTemporaryDir elsewhere;
    const QString notes = elsewhere.filePath("notes.json");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"session_id":"mine","hook_event_name":"Stop"})");
    }
    ASSERT_TRUE(QFile::link(notes, dir_.filePath("claude-1-1.json")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir_.filePath("claude-1-2.json")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.filePath("claude-1-3.json")).constData(), 0600), 0);

    HookSpool spool(dir_.path());
    EXPECT_TRUE(spool.take("claude", t0).empty());
    EXPECT_TRUE(names().isEmpty()) << names().join(' ').toStdString();
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), R"({"session_id":"mine","hook_event_name":"Stop"})");
    EXPECT_TRUE(QFileInfo(elsewhere.path()).isDir());
}

TEST_F(HookSpoolTest, AKilledHelpersTemporaryFilesGoAfterAMinute) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 old = now.addSecs(-2 * HookSpool::staleTemporarySeconds).toSecsSinceEpoch();
    const qint64 fresh = now.toSecsSinceEpoch();
    const struct {
        QString name;
        QDateTime modified;
        bool stays;
    } cases[] = {
        {QString(".claude-7-%1.tmp").arg(old), now.addSecs(-120), false},
        {QString(".codex-12-%1.tmp").arg(old), now.addDays(-3), false},
        // Started now, or still being written: the helper may be at work.
        {QString(".claude-8-%1.tmp").arg(fresh), now.addSecs(-120), true},
        {QString(".claude-9-%1.tmp").arg(old), now, true},
        // Not the helper's names.
        {".notes.tmp", now.addDays(-3), true},
        {QString(".claude-%1.tmp").arg(old), now.addDays(-3), true},
        {QString(".claude-x-%1.tmp").arg(old), now.addDays(-3), true},
        {QString(".claude-7-%1.json").arg(old), now.addDays(-3), true},
    };
    for (const auto& c : cases)
        put(c.name, "{", c.modified);
    QDir(dir_.path()).mkdir(QString(".claude-10-%1.tmp").arg(old));

    HookSpool spool(dir_.path());
    spool.take("claude", t0);
    const QStringList left = names();
    for (const auto& c : cases)
        EXPECT_EQ(left.contains(c.name), c.stays) << c.name.toStdString();
    EXPECT_TRUE(left.contains(QString(".claude-10-%1.tmp").arg(old)));
}

TEST_F(HookSpoolTest, AFolderOfAnotherUserIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another user";
    const QString path = put("claude-1-1.json", R"({"session_id":"s","hook_event_name":"Stop"})");
    ASSERT_EQ(::chown(QFile::encodeName(dir_.path()).constData(), 65534, 65534), 0);
    HookSpool spool(dir_.path());
    EXPECT_TRUE(spool.take("claude", t0).empty());
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(::chown(QFile::encodeName(dir_.path()).constData(), 0, 0), 0);
}

TEST_F(HookSpoolTest, ReadAheadHandsOverAtTheTickInOrderAndWithinItsRoom) {
    HookSpool spool(dir_.path());
    spool.readAhead();
    ASSERT_TRUE(spool.readsAhead());
    // Twice the room of events an agent names no keys for, so each keeps its whole payload:
    // nothing takes them between ticks, and the reader stops once they fill the room.
    const QByteArray head = "{\"n\":%1,\"pad\":\"";
    const qint64 size = HookSpool::maxEventBytes - 1000;
    const int count = int(2 * HookSpool::maxHeldBytes / size);
    const QDateTime ten = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
    for (int n = 0; n < count; ++n) {
        const QByteArray start = QString::fromLatin1(head).arg(n).toLatin1();
        put(QString("claude-1-%1.json").arg(n),
            start + QByteArray(size - start.size() - 2, 'x') + "\"}", ten.addSecs(n));
    }
    // The reader works between ticks, without one.
    ASSERT_TRUE(waitUntil([&] { return names().size() < count; }, 10000));
    EXPECT_TRUE(spool.pending().empty());

    QList<int> order;
    int tick = 0;
    qsizetype most = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto events = spool.take("claude", t0.addSecs(5 * ++tick));
            most = std::max(most, qsizetype(events.size()));
            for (const auto& event : events)
                order << event.payload.value("n").toInt();
            return order.size() >= count;
        },
        20000));
    QList<int> expected(count);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_LE(most, HookSpool::maxHeldBytes / size + 1);
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(HookSpoolTest, ReadAheadSeesTheFirstEventsOfASpoolMadeAfterItStarted) {
    // Nothing of the support folder exists yet, as before any agent ever ran the helper.
    const QString spoolPath = dir_.filePath("Library/Application Support/Tolvenor/agent-events");
    HookSpool spool(spoolPath);
    spool.readAhead();
    int tick = 0;
    for (const char* round : {"made with its folders", "removed and made again"}) {
        SCOPED_TRACE(round);
        // Time for the reader to look, hand over and settle into waiting, so that what follows
        // happens while it waits (a reader that looked later would find it anyway).
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        // As the helper does it: the missing folders, then the event written and renamed in.
        ASSERT_TRUE(QDir().mkpath(spoolPath));
        const QString temporary = spoolPath + "/.claude-7-100.tmp";
        QFile f(temporary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"session_id":"s","hook_event_name":"Stop"})");
        f.close();
        ASSERT_TRUE(QFile::rename(temporary, spoolPath + "/claude-100-7.json"));

        // Read between ticks, so the next tick hands it over.
        EXPECT_TRUE(waitUntil([&] { return QDir(spoolPath).isEmpty(); }, 10000));
        std::vector<HookSpool::Event> events;
        ASSERT_TRUE(waitUntil([&] {
            events = spool.take("claude", t0.addSecs(5 * ++tick));
            return !events.empty();
        }));
        EXPECT_EQ(events.size(), 1u);
        ASSERT_TRUE(QDir(spoolPath).removeRecursively());
    }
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
