// The busy-apps log: counting holds and holding time, and the file it keeps in a temp home.

#include "jobs/BusyAppsLog.h"
#include "platform/Runtime.h"

#include "support/TempHome.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'740'837'909, Qt::UTC); // 2025-03-01T14:05:09Z

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets the inert flag for one test; nothing else in the suite runs inert.
struct InertScope {
    InertScope() { Runtime::inert = true; }
    ~InertScope() { Runtime::inert = false; }
};

} // namespace

TEST(BusyAppsLog, CountsHoldsAndCappedHoldingTime) {
    BusyAppsLog log(std::nullopt);
    log.observe({"a", "b", "a"}, t0); // the same key twice counts once
    log.observe({"a", "b"}, t0.addSecs(5));
    log.observe({"a"}, t0.addSecs(10));       // b stops; its gap is not counted later
    log.observe({"a", "b"}, t0.addSecs(610)); // the machine slept: a counts 60 s
    log.observe({}, t0.addSecs(615));         // an empty list ends every hold
    log.observe({"a"}, t0.addSecs(620));
    log.observe({"a"}, t0.addSecs(619)); // a clock that went back counts nothing

    const auto& a = log.entries().at("a");
    EXPECT_EQ(a.holds, 2);
    EXPECT_DOUBLE_EQ(a.seconds, 5 + 5 + 60);
    EXPECT_EQ(a.last, t0.addSecs(619));
    const auto& b = log.entries().at("b");
    EXPECT_EQ(b.holds, 2);
    EXPECT_DOUBLE_EQ(b.seconds, 5);
    EXPECT_EQ(b.last, t0.addSecs(610));
}

TEST(BusyAppsLog, WritesTheFileSortedAndPrettyInTheSupportFolder) {
    TempHome home;
    const QString file = BusyAppsLog::liveFile();
    EXPECT_EQ(file, home.file("Library/Application Support/Tolvenor/busy-apps.json"));
    // Two apps from an earlier run; the file is written by hand in another order.
    home.write("Library/Application Support/Tolvenor/busy-apps.json",
               R"({"zed":{"seconds":1.5,"holds":3},)"
               R"("com.apple.FinalCut":{"holds":1,"seconds":40,"last":"2025-03-01T13:00:00Z"}})");

    BusyAppsLog log(file);
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_FALSE(log.entries().at("zed").last);
    log.observe({"ffmpeg"}, t0); // the first observation saves at once
    EXPECT_EQ(log.savedAt(), t0);

    const QByteArray expected = "{\n"
                                "    \"com.apple.FinalCut\": {\n"
                                "        \"holds\": 1,\n"
                                "        \"last\": \"2025-03-01T13:00:00Z\",\n"
                                "        \"seconds\": 40\n"
                                "    },\n"
                                "    \"ffmpeg\": {\n"
                                "        \"holds\": 1,\n"
                                "        \"last\": \"2025-03-01T14:05:09Z\",\n"
                                "        \"seconds\": 0\n"
                                "    },\n"
                                "    \"zed\": {\n"
                                "        \"holds\": 3,\n"
                                "        \"seconds\": 1.5\n"
                                "    }\n"
                                "}\n";
    EXPECT_EQ(contents(file), expected);

    // Within 300 s nothing more is written; after that the next observation saves.
    log.observe({"ffmpeg"}, t0.addSecs(300));
    EXPECT_EQ(contents(file), expected);
    log.observe({"ffmpeg"}, t0.addMSecs(300'500));
    EXPECT_EQ(log.savedAt(), t0.addMSecs(300'500));
    const auto reread = BusyAppsLog::decode(contents(file));
    ASSERT_TRUE(reread);
    EXPECT_DOUBLE_EQ(reread->at("ffmpeg").seconds, 60.5);  // fractions kept
    EXPECT_EQ(reread->at("ffmpeg").last, t0.addSecs(300)); // dates to the whole second
    EXPECT_EQ(reread->at("zed"), log.entries().at("zed"));
}

TEST(BusyAppsLog, UnreadableFilesStartOverAndAreReplaced) {
    TempHome home;
    const QString file = home.file("Library/Application Support/Tolvenor/busy-apps.json");
    const std::vector<QByteArray> bad{
        "{not json",
        "[1,2]",
        R"({"a":{"holds":1}})",                           // no seconds
        R"({"a":{"seconds":1}})",                         // no holds
        R"({"a":{"seconds":1,"holds":1.5}})",             // a count that is no whole number
        R"({"a":{"seconds":"1","holds":1}})",             // mistyped
        R"({"a":{"seconds":1,"holds":1,"last":"soon"}})", // not a date
        R"({"a":7})",
    };
    for (const QByteArray& bytes : bad) {
        SCOPED_TRACE(bytes.toStdString());
        home.write("Library/Application Support/Tolvenor/busy-apps.json", bytes);
        BusyAppsLog log(file);
        EXPECT_TRUE(log.entries().empty());
        log.observe({"b"}, t0);
        const auto saved = BusyAppsLog::decode(contents(file));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->size(), 1u);
        EXPECT_TRUE(saved->count("b"));
    }

    // A FIFO at the path is not waited on: the log starts over and a plain file replaces it.
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    {
        BusyAppsLog log(file);
        EXPECT_TRUE(log.entries().empty());
        log.observe({"c"}, t0);
        const auto saved = BusyAppsLog::decode(contents(file));
        ASSERT_TRUE(saved);
        EXPECT_TRUE(saved->count("c"));
    }

    // No file and no holder: the first save writes an empty object, creating the folders.
    QDir(home.file("Library")).removeRecursively();
    BusyAppsLog empty(file);
    empty.observe({}, t0);
    EXPECT_EQ(contents(file), "{\n}\n");
}

// The log is the program's own file: a link at its path (to the person's notes, say) is
// replaced by a plain file, and the file it named is left byte for byte as it was.
TEST(BusyAppsLog, TheFirstSaveMakesTheSupportFolderPrivate) {
    TempHome home;
    BusyAppsLog log(BusyAppsLog::liveFile());
    log.observe({"ffmpeg"}, t0);
    ASSERT_TRUE(QFileInfo::exists(BusyAppsLog::liveFile()));
    EXPECT_EQ(QFileInfo(home.file("Library/Application Support/Tolvenor")).permissions() & 0x0077,
              0)
        << "the folder the hook events share is readable by others";
}

TEST(BusyAppsLog, ALinkAtItsPathIsReplacedNeverWrittenThrough) {
    TempHome home;
    const QByteArray notes = "my notes\n{\"not\": \"the log\"}\n";
    const QString mine = home.write("mine.txt", notes);
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0604), 0);
    const QString file = home.file("Library/Application Support/Tolvenor/busy-apps.json");
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(QFile::link(mine, file));

    BusyAppsLog log(file);
    log.observe({"a"}, t0);
    EXPECT_EQ(contents(mine), notes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0604));
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(st.st_mode & 07777, mode_t(0604)); // nor was the notes' mode taken
    const auto saved = BusyAppsLog::decode(contents(file));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->count("a"));
}

// A log that cannot be saved (here: a file where its folder should be) says so once, and is
// saved when it can be again.
TEST(BusyAppsLog, AFailedSaveIsSaidOnceAndTriedAgain) {
    TempHome home;
    const QString folder = home.write("blocker", "not a folder");
    const QString file = folder + "/busy-apps.json";
    BusyAppsLog log(file);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(log.save());
    log.observe({"a"}, t0);
    log.observe({"a"}, t0.addSecs(301));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("busy-apps log not saved: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    ASSERT_TRUE(QFile::remove(folder));
    log.observe({"a"}, t0.addSecs(602));
    const auto saved = BusyAppsLog::decode(contents(file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("a").holds, 1);
}

TEST(BusyAppsLog, WritesNothingWhileInert) {
    TempHome home;
    const QString file = home.file("Library/Application Support/Tolvenor/busy-apps.json");
    InertScope inert;
    BusyAppsLog log(file);
    log.observe({"a"}, t0);
    EXPECT_EQ(log.savedAt(), t0); // the save time still moves on
    log.save();
    EXPECT_FALSE(QFile::exists(file));
}
