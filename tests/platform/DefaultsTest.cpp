#include "platform/Defaults.h"

#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using platform::JsonFileDefaults;
using platform::MemoryDefaults;

TEST(Defaults, ValuesReadBackWithTheirTypeAndWrongTypesReadAsAbsent) {
    MemoryDefaults d;
    d.set("flag", true);
    d.set("count", 3);
    d.set("ratio", 0.25);
    d.set("name", QStringLiteral("x"));
    d.set("list", QStringList{"a", "b"});

    EXPECT_EQ(d.boolValue("flag"), true);
    EXPECT_FALSE(d.doubleValue("flag"));
    EXPECT_FALSE(d.stringValue("flag"));
    EXPECT_FALSE(d.boolValue("count"));
    EXPECT_EQ(d.intValue("count"), 3);
    EXPECT_EQ(d.doubleValue("count"), 3.0);
    EXPECT_FALSE(d.intValue("ratio"));
    EXPECT_FALSE(d.boolValue("name"));
    EXPECT_EQ(d.stringList("list"), (QStringList{"a", "b"}));
    EXPECT_FALSE(d.stringList("name"));
    EXPECT_FALSE(d.boolValue("missing"));

    d.set("flag", QVariant()); // an invalid value removes the key
    EXPECT_FALSE(d.object("flag"));
}

TEST(Defaults, FileStoreKeepsEveryTypeAcrossReopening) {
    TempHome home;
    const QString path = JsonFileDefaults::pathForDomain("app.tolvenor.test");
    EXPECT_TRUE(path.startsWith(home.path() + "/.config/Tolvenor/"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    {
        JsonFileDefaults d(path);
        d.set("b", false);
        d.set("i", qint64(9'007'199'254'740'993)); // not representable as a double
        d.set("d", 2.0);
        d.set("nan", std::nan(""));
        d.set("s", QStringLiteral("ünïcode"));
        d.set("data", QByteArray("\x00\x01\xff", 3));
        d.set("when", when);
        d.set("map", QVariantMap{{"k", 1.5}, {"on", true}});
        d.set("gone", 1);
        d.remove("gone");
    }
    JsonFileDefaults d(path);
    EXPECT_EQ(d.boolValue("b"), false);
    EXPECT_EQ(d.intValue("i"), qint64(9'007'199'254'740'993));
    EXPECT_FALSE(d.intValue("d")); // a double stays a double even when whole
    EXPECT_EQ(d.doubleValue("d"), 2.0);
    EXPECT_TRUE(std::isnan(*d.doubleValue("nan")));
    EXPECT_EQ(d.stringValue("s"), QStringLiteral("ünïcode"));
    EXPECT_EQ(d.data("data"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.date("when"), when);
    auto m = d.map("map");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->value("on").typeId(), QMetaType::Bool);
    EXPECT_EQ(m->value("k").toDouble(), 1.5);
    EXPECT_FALSE(d.object("gone"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Defaults, DamagedFileLoadsWhatItCanAndNeverCrashes) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/x.json",
                                    R"({"ok":{"type":"bool","value":true},
                                        "bad":{"type":"bool","value":"yes"},
                                        "odd":[1,2], "int":{"type":"int","value":"12x"}})");
    JsonFileDefaults d(path);
    EXPECT_EQ(d.boolValue("ok"), true);
    EXPECT_FALSE(d.object("bad"));
    EXPECT_FALSE(d.object("odd"));
    EXPECT_FALSE(d.object("int"));

    const QString garbage = home.write(".config/Tolvenor/y.json", "\xff\xfe not json");
    JsonFileDefaults g(garbage);
    EXPECT_TRUE(g.dictionary().isEmpty());
}

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QJsonObject rootOf(const QString& path) {
    return QJsonDocument::fromJson(contents(path)).object();
}

} // namespace

TEST(Defaults, AnUnreadableFileIsKeptAsideBeforeTheFirstSave) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool keepsLaunchAtLogin; // the members before the damage still load
    };
    const QByteArray cut =
        R"({"launchAtLogin":{"type":"bool","value":true},"machineID":{"type":"string","value":"dead)";
    const QByteArray tooBig = "{\"pad\":{\"type\":\"string\",\"value\":\"" +
                              QByteArray(JsonFileDefaults::maxFileBytes, 'x') + "\"}}";
    const std::vector<Case> cases = {
        {"cut short", cut, true},
        {"binary", QByteArray("\x00\xff\xfe{\x01garbage", 13), false},
        {"array root", R"([{"type":"bool","value":true}])", false},
        {"over the cap", tooBig, false},
        {"trailing junk", R"({"launchAtLogin":{"type":"bool","value":true}} junk)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", c.bytes);
        // Copies an earlier start kept aside are never replaced.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString earlier =
            home.write(".config/Tolvenor/app.json.damaged-" + QByteArray::number(now), "earlier");
        home.write(".config/Tolvenor/app.json.damaged-" + QByteArray::number(now + 1), "earlier");

        testing::internal::CaptureStderr();
        JsonFileDefaults d(path);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("kept as"), std::string::npos) << said;

        d.set("machineID", QStringLiteral("fresh"));
        ASSERT_TRUE(d.flush());
        ASSERT_FALSE(d.keptAside().isEmpty());
        EXPECT_EQ(contents(d.keptAside()), c.bytes);
        EXPECT_EQ(modeOf(d.keptAside()) & 0777, 0600u);
        EXPECT_EQ(contents(earlier), "earlier");
        EXPECT_EQ(d.boolValue("launchAtLogin").has_value(), c.keepsLaunchAtLogin);

        JsonFileDefaults again(path);
        EXPECT_EQ(again.stringValue("machineID"), QStringLiteral("fresh"));
        EXPECT_EQ(again.boolValue("launchAtLogin").has_value(), c.keepsLaunchAtLogin);
        EXPECT_TRUE(again.keptAside().isEmpty());
    }
}

TEST(Defaults, ValuesThisProgramCannotDecodeSurviveASave) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", R"({
        "wrongType": {"type": "bool", "value": "yes"},
        "futureType": {"type": "url", "value": "https://example.com"},
        "plain": [1, 2],
        "replaced": {"type": "int", "value": "12x"},
        "known": {"type": "int", "value": "5"}})");
    const QJsonObject before = rootOf(path);
    {
        JsonFileDefaults d(path);
        EXPECT_FALSE(d.object("wrongType"));
        d.set("replaced", 7);
        d.set("added", true);
    }
    const QJsonObject after = rootOf(path);
    for (const char* key : {"wrongType", "futureType", "plain", "known"})
        EXPECT_EQ(after.value(key), before.value(key)) << key;
    JsonFileDefaults d(path);
    EXPECT_EQ(d.intValue("replaced"), 7);
    EXPECT_EQ(d.boolValue("added"), true);
    d.remove("plain");
    ASSERT_TRUE(d.flush());
    EXPECT_FALSE(rootOf(path).contains("plain"));
}

TEST(Defaults, ALinkIsWrittenThroughOnlyToSettingsOfOurs) {
    TempHome home;
    const QString folder = home.file(".config/Tolvenor");
    QDir().mkpath(folder);
    const QString path = folder + "/app.json";

    // A dotfile manager's link to our own file: the target changes, the link stays.
    const QString ours =
        home.write("dotfiles/app.json", R"({"launchAtLogin":{"type":"bool","value":true}})");
    ASSERT_TRUE(QFile::link("../../dotfiles/app.json", path));
    {
        JsonFileDefaults d(path);
        EXPECT_TRUE(d.writable());
        EXPECT_EQ(d.boolValue("launchAtLogin"), true);
        d.set("machineID", QStringLiteral("m"));
    }
    EXPECT_TRUE(S_ISLNK(modeOf(path)));
    EXPECT_EQ(rootOf(ours).value("machineID").toObject().value("value"), "m");
    QFile::remove(path);

    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("pipe")).constData(), 0644), 0);
    struct Case {
        const char* name;
        QString target;
        QByteArray why;
    };
    const std::vector<Case> cases = {
        {"a password file", home.write("passwd", "root:x:0:0:root:/root:/bin/bash\n"),
         "does not hold settings of ours"},
        {"another program's JSON", home.write("other.json", R"({"theme":"dark"})"),
         "does not hold settings of ours"},
        {"a FIFO", home.file("pipe"), "not a regular file"},
        {"a device", "/dev/null", "not a regular file"},
        {"nothing", home.file("missing.json"), "a link to nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::link(c.target, path));
        const mode_t modeBefore = modeOf(c.target);
        const QByteArray bytesBefore = S_ISREG(modeBefore) ? contents(c.target) : QByteArray();

        testing::internal::CaptureStderr();
        JsonFileDefaults d(path);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.why.constData()), std::string::npos) << said;
        EXPECT_NE(said.find("never written"), std::string::npos) << said;
        EXPECT_FALSE(d.writable());

        d.set("machineID", QStringLiteral("m"));
        EXPECT_FALSE(d.flush());
        EXPECT_EQ(d.stringValue("machineID"), QStringLiteral("m")); // still held for this run
        EXPECT_TRUE(S_ISLNK(modeOf(path)));
        EXPECT_EQ(modeOf(c.target), modeBefore);
        if (S_ISREG(modeBefore)) {
            EXPECT_EQ(contents(c.target), bytesBefore);
        }
        QFile::remove(path);
    }
    EXPECT_FALSE(QFileInfo::exists(home.file("missing.json")));
}

TEST(Defaults, AFifoAtThePathNeitherBlocksNorIsReplaced) {
    TempHome home;
    QDir().mkpath(home.file(".config/Tolvenor"));
    const QString path = home.file(".config/Tolvenor/app.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    testing::internal::CaptureStderr();
    JsonFileDefaults d(path); // a blocking open would never return here
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
    EXPECT_FALSE(d.writable());
    d.set("machineID", QStringLiteral("m"));
    EXPECT_FALSE(d.flush());
    EXPECT_TRUE(S_ISFIFO(modeOf(path)));
}

namespace {

QStringList copiesBeside(const QString& path) {
    const QFileInfo info(path);
    QStringList out;
    for (const QString& name :
         QDir(info.absolutePath())
             .entryList({info.fileName() + ".damaged-*"}, QDir::Files, QDir::Name))
        out << info.absolutePath() + "/" + name;
    return out;
}

QByteArray typed(const char* type, const QByteArray& value) {
    return R"({"type":")" + QByteArray(type) + R"(","value":)" + value + "}";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Long enough that only `flush()` writes within a test.
constexpr int never = 600'000;
// Short waits for a file someone is writing, for tests that do not write it back.
constexpr platform::SettleWaits brief{200, 200, 20};

// A settings file as a person has it after a while: many keys, the machine's identifier among
// them.
QByteArray manyKeys(int count) {
    QJsonObject root;
    root.insert("machineID", QJsonObject{{"type", "string"}, {"value", "m-1"}});
    for (int i = 1; i < count; ++i)
        root.insert(QStringLiteral("key%1").arg(i), QJsonObject{{"type", "int"}, {"value", "7"}});
    return QJsonDocument(root).toJson();
}

} // namespace

TEST(Defaults, ASaveAppliesOnlyThisProgramsChangesOverTheFileAsItIsNow) {
    TempHome home;
    const QString path =
        home.write(".config/Tolvenor/app.json", "{\"kept\":" + typed("bool", "true") +
                                                    ",\"gone\":" + typed("string", "\"x\"") + "}");
    JsonFileDefaults d(path, never);
    EXPECT_EQ(d.reads(), 1);
    d.set("mine", 1);
    ASSERT_TRUE(d.flush());
    EXPECT_TRUE(rootOf(path).contains("mine"));
    d.set("mine", 3);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(d.reads(), 1); // the file is what this store wrote: not parsed again

    // By hand, while the program runs: a key added, one removed, one changed.
    QJsonObject root = rootOf(path);
    root.insert("hand", QJsonObject{{"type", "string"}, {"value", "typed in"}});
    root.remove("gone");
    root.insert("kept", QJsonObject{{"type", "bool"}, {"value", false}});
    writeFile(path, QJsonDocument(root).toJson());

    d.set("mine", 2);
    d.set("later", true);
    d.remove("neverThere");
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(d.reads(), 2);
    const QJsonObject after = rootOf(path);
    EXPECT_EQ(after.value("hand").toObject().value("value"), "typed in");
    EXPECT_FALSE(after.contains("gone"));
    EXPECT_EQ(after.value("kept").toObject().value("value"), false);
    EXPECT_EQ(after.value("mine").toObject().value("value"), "2");
    EXPECT_EQ(after.value("later").toObject().value("value"), true);

    // A removal by the program is applied over the hand-edited file too.
    d.remove("mine");
    ASSERT_TRUE(d.flush());
    EXPECT_FALSE(rootOf(path).contains("mine"));
    EXPECT_TRUE(rootOf(path).contains("hand"));
    EXPECT_EQ(modeOf(path) & 0777, 0600u);
}

TEST(Defaults, ManySetsMakeOneWriteAndTheWriterSavesOnItsOwn) {
    TempHome home;
    const QString path = JsonFileDefaults::pathForDomain("app.tolvenor.test");
    {
        JsonFileDefaults d(path, never);
        for (int i = 0; i < 200; ++i)
            d.set("counter", i);
        EXPECT_FALSE(QFileInfo::exists(path)); // nothing written on the caller's thread
        ASSERT_TRUE(d.flush());
        EXPECT_EQ(d.saves(), 1);
        EXPECT_TRUE(d.flush()); // nothing more to write
        EXPECT_EQ(d.saves(), 1);
        EXPECT_EQ(JsonFileDefaults(path).intValue("counter"), 199);
    }
    {
        // Without a flush, the writer thread saves after the delay.
        JsonFileDefaults d(path, 50);
        d.set("counter", 7);
        QElapsedTimer clock;
        clock.start();
        while (d.saves() == 0 && clock.elapsed() < 10'000)
            QThread::msleep(10);
        EXPECT_EQ(d.saves(), 1);
        EXPECT_EQ(rootOf(path).value("counter").toObject().value("value"), "7");
    }
    {
        // The destructor writes what still waits.
        JsonFileDefaults d(path, never);
        d.set("counter", 8);
    }
    EXPECT_EQ(JsonFileDefaults(path).intValue("counter"), 8);
}

TEST(Defaults, AFileThatChangedIntoSomethingElseBeforeASaveIsNeverOverwritten) {
    TempHome home;
    const QByteArray good = "{\"a\":" + typed("bool", "true") + "}";
    const QString path = home.write(".config/Tolvenor/app.json", good);

    {
        // A hand edit that stays halfway: kept aside, then the whole members it still has are
        // saved.
        JsonFileDefaults d(path, never, brief);
        const QByteArray half = "{\"a\":" + typed("bool", "true") + ",\"hand\":{\"type\":\"str";
        writeFile(path, half);
        d.set("mine", true);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(d.flush());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("kept as"), std::string::npos) << said;
        ASSERT_EQ(copiesBeside(path).size(), 1u);
        EXPECT_EQ(contents(copiesBeside(path).first()), half);
        EXPECT_EQ(rootOf(path).value("a").toObject().value("value"), true);
        EXPECT_EQ(rootOf(path).value("mine").toObject().value("value"), true);
    }
    {
        // Replaced by a FIFO, or by a link to a file that is not ours: left alone.
        JsonFileDefaults d(path, never);
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        d.set("mine", false);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.flush()); // an open that blocked would never return here
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(S_ISFIFO(modeOf(path)));
        EXPECT_FALSE(d.writable());
    }
    QFile::remove(path);
    writeFile(path, good);
    {
        JsonFileDefaults d(path, never);
        const QString other = home.write("other.json", R"({"theme":"dark"})");
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(other, path));
        d.set("mine", false);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.flush());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(contents(other), R"({"theme":"dark"})");
        EXPECT_TRUE(S_ISLNK(modeOf(path)));
    }
}

TEST(Defaults, KeptAsideCopiesNeverPileUpAndAreNeverRemoved) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", "{\"a\":" + typed("bool", "tru"));
    // The same damaged file at five starts that never save: one copy.
    for (int start = 0; start < 5; ++start) {
        testing::internal::CaptureStderr();
        JsonFileDefaults d(path, never);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(d.writable());
        EXPECT_FALSE(d.keptAside().isEmpty());
    }
    EXPECT_EQ(copiesBeside(path).size(), 1u);

    // Damaged differently every time: a few copies, then the file is left alone, said once.
    QStringList said;
    for (int start = 0; start < 5; ++start) {
        const QByteArray bytes = "{\"a\":" + typed("bool", "tru") + QByteArray(start + 1, ' ');
        writeFile(path, bytes);
        testing::internal::CaptureStderr();
        JsonFileDefaults d(path, never);
        said << QString::fromStdString(testing::internal::GetCapturedStderr());
        d.set("mine", true);
        const bool wrote = d.flush();
        EXPECT_EQ(wrote, start < JsonFileDefaults::maxKeptCopies - 1) << start;
        if (wrote) {
            QFile::remove(path); // the next start finds a damaged file again
        } else {
            EXPECT_EQ(contents(path), bytes);
        }
    }
    EXPECT_EQ(copiesBeside(path).size(), size_t(JsonFileDefaults::maxKeptCopies));
    EXPECT_TRUE(said.last().contains("no more are kept")) << said.last().toStdString();
    EXPECT_EQ(said.last().count('\n'), 1);
}

TEST(Defaults, LargeSettingsLoadAndLargerOnesAreSalvaged) {
    TempHome home;
    // 20 MB of valid settings: loaded as they are.
    const QByteArray big = "{\"machineID\":" + typed("string", "\"kept\"") +
                           ",\"pad\":" + typed("string", '"' + QByteArray(20 << 20, 'x') + '"') +
                           "}";
    const QString path = home.write(".config/Tolvenor/app.json", big);
    {
        JsonFileDefaults d(path, never);
        EXPECT_EQ(d.stringValue("machineID"), QStringLiteral("kept"));
        EXPECT_TRUE(d.keptAside().isEmpty());
        EXPECT_EQ(d.stringValue("pad")->size(), 20 << 20);
    }
    // Past the cap: kept aside, and the whole members before it still load and are saved.
    const QByteArray huge =
        "{\"machineID\":" + typed("string", "\"kept\"") +
        ",\"pad\":" + typed("string", '"' + QByteArray(JsonFileDefaults::maxFileBytes, 'x') + '"') +
        "}";
    writeFile(path, huge);
    testing::internal::CaptureStderr();
    JsonFileDefaults d(path, never);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is larger than 64 MB"), std::string::npos) << said;
    EXPECT_EQ(d.stringValue("machineID"), QStringLiteral("kept"));
    ASSERT_FALSE(d.keptAside().isEmpty());
    EXPECT_EQ(QFileInfo(d.keptAside()).size(), huge.size());
    d.set("mine", true);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(JsonFileDefaults(path).stringValue("machineID"), QStringLiteral("kept"));
}

namespace {

// Opens the file as a shell's ">" does: emptied at once, written later through the same
// descriptor.
int truncated(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

bool writeAll(int fd, const QByteArray& bytes) {
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

bool waitForSaves(const JsonFileDefaults& d, int count) {
    QElapsedTimer clock;
    clock.start();
    while (d.saves() < count && clock.elapsed() < 20'000)
        QThread::msleep(10);
    return d.saves() >= count;
}

} // namespace

TEST(Defaults, ASaveWaitsForAFileBeingWrittenInPlace) {
    const QByteArray all = manyKeys(61);
    // The save falls due while the file is empty, or while half of it is written.
    for (const qsizetype before : {qsizetype(0), all.size() / 2}) {
        SCOPED_TRACE(before);
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", all);
        JsonFileDefaults d(path, 20, {10'000, 1000, 20});
        const int fd = truncated(path);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(writeAll(fd, all.left(before)));
        d.set("mine", true);
        QThread::msleep(300);
        EXPECT_EQ(d.saves(), 0);
        EXPECT_EQ(QFileInfo(path).size(), before); // nothing was written over it meanwhile
        ASSERT_TRUE(writeAll(fd, all.mid(before)));
        ::close(fd);

        ASSERT_TRUE(waitForSaves(d, 1));
        const QJsonObject root = rootOf(path);
        EXPECT_EQ(root.size(), 62);
        EXPECT_EQ(root.value("machineID").toObject().value("value"), "m-1");
        EXPECT_EQ(root.value("mine").toObject().value("value"), true);
        EXPECT_TRUE(copiesBeside(path).isEmpty());
    }
}

TEST(Defaults, AFileThatStaysEmptyIsLeftAloneOnceThenTakenAsItIs) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", manyKeys(61));
    JsonFileDefaults d(path, never, brief);
    ::close(truncated(path));
    d.set("mine", true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.flush());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("was emptied"), std::string::npos) << said;
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(copiesBeside(path).isEmpty());

    // Still empty at the next save: the person meant it, and the changes wait no longer.
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(rootOf(path).keys(), QStringList{"mine"});

    // A save on the writer that waits for the file makes way for a flush (at quit), which
    // waits only its own short while: without that the flush would wait a minute, and then
    // find the empty file settled and write.
    const QString other = home.write(".config/Tolvenor/other.json", manyKeys(61));
    JsonFileDefaults waiting(other, 20, {60'000, 200, 20});
    ::close(truncated(other));
    waiting.set("mine", true);
    QThread::msleep(100);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(waiting.flush());
    testing::internal::GetCapturedStderr();
}

// Hand edits land between a save's read and its rename, once in every save, half of them
// written in place and half as a new file renamed over the old: none is lost.
TEST(Defaults, HandEditsDuringASaveAreNeverLost) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", manyKeys(61));
    JsonFileDefaults d(path, never);
    int round = 0;
    bool edited = false;
    d.setBeforeReplace([&] {
        if (std::exchange(edited, true)) return;
        QJsonObject root = rootOf(path);
        root.insert(QStringLiteral("hand%1").arg(round),
                    QJsonObject{{"type", "bool"}, {"value", true}});
        const QByteArray bytes = QJsonDocument(root).toJson();
        if (round % 2) {
            writeFile(path, bytes);
        } else {
            writeFile(path + ".edit", bytes);
            ASSERT_EQ(::rename(QFile::encodeName(path + ".edit").constData(),
                               QFile::encodeName(path).constData()),
                      0);
        }
    });
    constexpr int edits = 800;
    for (round = 0; round < edits; ++round) {
        edited = false;
        d.set("mine", round);
        ASSERT_TRUE(d.flush()) << round;
        ASSERT_TRUE(edited);
    }
    const QJsonObject root = rootOf(path);
    for (int i = 0; i < edits; ++i)
        EXPECT_TRUE(root.contains(QStringLiteral("hand%1").arg(i))) << i;
    EXPECT_EQ(root.value("mine").toObject().value("value"), QString::number(edits - 1));
    EXPECT_EQ(root.value("machineID").toObject().value("value"), "m-1");
    EXPECT_EQ(root.size(), 61 + edits + 1);
}

// A disk that fills while the program runs: every failed save leaves the file as it was, says
// so once, and the changes are saved when there is room again.
TEST(Defaults, ASaveThatCannotWriteEveryByteKeepsTheFileAndTriesAgain) {
    TempHome home;
    const QByteArray all = manyKeys(61);
    const QString path = home.write(".config/Tolvenor/app.json", all);
    const QString said = home.file("stderr.txt");
    const int status = underFileSizeLimit(all.size() / 2, [&] {
        std::FILE* err = std::freopen(QFile::encodeName(said).constData(), "w", stderr);
        if (!err) return 10;
        JsonFileDefaults d(path, never);
        d.set("mine", true);
        if (d.flush()) return 1;
        d.set("more", 2);
        if (d.flush()) return 2;
        if (contents(path) != all) return 3;
        // Room again: the next save writes what waited.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
        if (!d.flush()) return 5;
        return 0;
    });
    ASSERT_EQ(status, 0);
    const QJsonObject root = rootOf(path);
    EXPECT_EQ(root.size(), 63);
    EXPECT_EQ(root.value("machineID").toObject().value("value"), "m-1");
    EXPECT_EQ(root.value("more").toObject().value("value"), "2");
    const QByteArray lines = contents(said);
    EXPECT_EQ(lines.count('\n'), 1) << lines.toStdString();
    EXPECT_TRUE(lines.contains("could not be saved")) << lines.toStdString();
}
