#include "platform/Defaults.h"
#include "platform/DefaultsCodec.h"

#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QThread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

namespace {

// Everything in a folder, names and bytes: what a store that writes nothing leaves as it was.
std::map<QString, QByteArray> folderContents(const QString& folder) {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot))
        out[name] = contents(folder + "/" + name);
    return out;
}

} // namespace

// A settings file without its owner's write permission, or in a folder without it, is the
// person's "leave it as it is", whoever the program runs as: nothing is written there (no
// save, no copy of a damaged file, no temporary file), modes stay, it is said once, and the
// changes last for this run.
TEST(Defaults, ReadOnlySettingsAreNeverWritten) {
    const QByteArray settings = "{\"launchAtLogin\":" + typed("bool", "true") + "}";
    struct Case {
        const char* name;
        const char* file;   // the settings file's path in the home, or where its link points
        mode_t fileMode;    // 0: no file
        const char* folder; // the folder whose mode is set
        mode_t folderMode;
        QByteArray bytes = {};     // the file's bytes, when not the settings above
        bool whileRunning = false; // made read-only after the store started
    };
    const std::vector<Case> cases = {
        {"a read-only file", ".config/Tolvenor/app.json", 0400, ".config/Tolvenor", 0700},
        {"a read-only folder", ".config/Tolvenor/app.json", 0600, ".config/Tolvenor", 0500},
        {"no file in a read-only folder", ".config/Tolvenor/app.json", 0, ".config/Tolvenor", 0555},
        {"a link to a read-only file", "dotfiles/app.json", 0444, "dotfiles", 0755},
        {"a link into a read-only folder", "dotfiles/app.json", 0644, "dotfiles", 0555},
        {"a damaged read-only file", ".config/Tolvenor/app.json", 0400, ".config/Tolvenor", 0700,
         "{\"launchAtLogin\":" + typed("bool", "true") + ",\"cut"},
        {"made read-only while it runs",
         ".config/Tolvenor/app.json",
         0400,
         ".config/Tolvenor",
         0700,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = home.file(".config/Tolvenor/app.json");
        const QString file = home.file(c.file);
        const QString folder = home.file(c.folder);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QDir().mkpath(folder);
        if (c.fileMode) home.write(c.file, c.bytes.isEmpty() ? settings : c.bytes);
        if (file != path) {
            ASSERT_TRUE(QFile::link(file, path));
        }
        const auto lock = [&] {
            if (c.fileMode) ::chmod(QFile::encodeName(file).constData(), c.fileMode);
            ::chmod(QFile::encodeName(folder).constData(), c.folderMode);
        };
        if (!c.whileRunning) lock();
        std::map<QString, QByteArray> before = folderContents(folder);

        testing::internal::CaptureStderr();
        {
            JsonFileDefaults d(path, 20, brief);
            if (c.whileRunning) {
                d.set("first", true);
                ASSERT_TRUE(d.flush());
                lock();
                before = folderContents(folder);
            }
            EXPECT_EQ(d.boolValue("launchAtLogin").has_value(), c.fileMode != 0);
            for (int i = 0; i < 3; ++i) {
                d.set("machineID", QStringLiteral("m%1").arg(i));
                EXPECT_FALSE(d.flush());
            }
            QThread::msleep(60); // the writer's own saves fall due too
            EXPECT_FALSE(d.writable());
            EXPECT_EQ(d.stringValue("machineID"), QStringLiteral("m2")); // kept for this run
        }
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(said.count("read-only"), 1) << said.toStdString();
        EXPECT_EQ(folderContents(folder), before);
        if (c.fileMode) {
            EXPECT_EQ(modeOf(file) & 07777, c.fileMode);
        }
        EXPECT_EQ(modeOf(folder) & 07777, c.folderMode);
        ::chmod(QFile::encodeName(folder).constData(), 0700); // so that the home can go
    }
}

TEST(Defaults, TheSettingsFolderKeepsItsModeUnlessTheStoreMadeIt) {
    TempHome home;
    const QString path = home.file(".config/Tolvenor/app.json");
    {
        JsonFileDefaults d(path, never);
        d.set("a", 1);
        ASSERT_TRUE(d.flush());
    }
    // Made by the store: private, as is the folder above it that it made too.
    EXPECT_EQ(modeOf(home.file(".config/Tolvenor")) & 07777, 0700u);
    EXPECT_EQ(modeOf(home.file(".config")) & 07777, 0700u);

    // Opened up by the person: every later save leaves it so, a file made again included.
    ::chmod(QFile::encodeName(home.file(".config/Tolvenor")).constData(), 0750);
    JsonFileDefaults d(path, never);
    d.set("a", 2);
    ASSERT_TRUE(d.flush());
    QFile::remove(path);
    d.set("a", 3);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(modeOf(home.file(".config/Tolvenor")) & 07777, 0750u);
    EXPECT_EQ(JsonFileDefaults(path).intValue("a"), 3);
}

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

bool eventually(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20'000)
        QThread::msleep(10);
    return done();
}

bool waitForSaves(const JsonFileDefaults& d, int count) {
    return eventually([&] { return d.saves() >= count; });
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

namespace {

ino_t inodeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

ino_t inodeAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QJsonValue valueOf(const QJsonObject& root, const char* key) {
    return root.value(key).toObject().value("value");
}

// The changes kept beside a file while they wait for it.
QJsonObject keptChanges(const QString& unsaved) {
    return rootOf(unsaved).value("changes").toObject();
}

} // namespace

// Emptied through an open descriptor and written back long after any wait for a settling file
// (an editor paused between truncating and writing, `cat >` typed by hand), while saves fall
// due again and again: nothing replaces the file meanwhile, so the late write lands in it, and
// the program's changes are merged into what comes back.
TEST(Defaults, AnEmptiedFileIsNeverSavedOverHoweverLongItStaysSo) {
    const QByteArray all = manyKeys(61);
    // Written back all at once, or half first and the rest after a further pause.
    for (const qsizetype firstPart : {qsizetype(0), all.size() / 2}) {
        SCOPED_TRACE(firstPart);
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", all);
        // A save every 20 ms and 100 ms of waiting for a file to settle: the file stays empty
        // (or half written) twenty times that wait, over some hundred saves.
        JsonFileDefaults d(path, 20, {100, 100, 10});
        const int fd = truncated(path);
        ASSERT_GE(fd, 0);
        testing::internal::CaptureStderr();
        for (int round = 0; round < 100; ++round) {
            if (round == 50) {
                ASSERT_TRUE(writeAll(fd, all.left(firstPart)));
            }
            d.set("mine", round);
            QThread::msleep(20);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.saves(), 0);
        EXPECT_EQ(inodeAt(path), inodeOf(fd)); // never renamed over
        EXPECT_EQ(QFileInfo(path).size(), firstPart);
        EXPECT_NE(said.find("was emptied"), std::string::npos) << said;
        // Kept beside it while they wait, so that a crash loses nothing either.
        EXPECT_TRUE(
            eventually([&] { return valueOf(keptChanges(d.unsavedPath()), "mine") == "99"; }));

        ASSERT_TRUE(writeAll(fd, all.mid(firstPart)));
        ::close(fd);
        ASSERT_TRUE(waitForSaves(d, 1));
        const QJsonObject root = rootOf(path);
        EXPECT_EQ(root.size(), 62);
        EXPECT_EQ(valueOf(root, "machineID"), "m-1");
        EXPECT_EQ(valueOf(root, "mine"), "99");
        EXPECT_FALSE(QFileInfo::exists(d.unsavedPath()));
        EXPECT_TRUE(copiesBeside(path).isEmpty()); // the half-written file was no damaged one
    }
}

// A quit while the file is still empty writes nothing over it: the changes are kept beside it,
// a start while it is still empty keeps them waiting, and the first start after the editor's
// late write merges them in.
TEST(Defaults, AQuitWhileTheFileIsEmptyKeepsTheChangesBesideItForTheNextStart) {
    const QByteArray all = manyKeys(61);
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", all);
    int fd = -1;
    QString unsaved;
    {
        JsonFileDefaults d(path, never, brief);
        unsaved = d.unsavedPath();
        fd = truncated(path);
        ASSERT_GE(fd, 0);
        d.set("mine", true);
        d.remove("key1");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.flush()); // at quit; the destructor flushes once more
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("kept in " + unsaved.toStdString()), std::string::npos) << said;
    }
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(inodeAt(path), inodeOf(fd));
    EXPECT_EQ(modeOf(unsaved) & 0777, 0600u);
    const QJsonObject kept = keptChanges(unsaved);
    EXPECT_EQ(kept.size(), 2);
    EXPECT_EQ(valueOf(kept, "mine"), true);
    EXPECT_TRUE(kept.value("key1").isNull()); // removed
    // With what the file held for each when the program read it: nothing for a key it lacked.
    const QJsonObject lastRead = rootOf(unsaved).value("lastRead").toObject();
    EXPECT_EQ(lastRead.keys(), QStringList{"key1"});
    EXPECT_EQ(valueOf(lastRead, "key1"), "7");

    {
        // Started again while it is still empty: the changes apply and still wait.
        testing::internal::CaptureStderr();
        JsonFileDefaults d(path, never, brief);
        EXPECT_EQ(d.boolValue("mine"), true);
        d.set("later", 2);
        EXPECT_FALSE(d.flush());
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(keptChanges(unsaved).size(), 3);

    // The editor's late write lands in the file at the path.
    ASSERT_TRUE(writeAll(fd, all));
    ::close(fd);
    EXPECT_EQ(contents(path), all);
    {
        JsonFileDefaults d(path, never, brief);
        EXPECT_EQ(d.intValue("later"), 2);
        ASSERT_TRUE(d.flush());
    }
    const QJsonObject root = rootOf(path);
    EXPECT_EQ(root.size(), 62);
    EXPECT_EQ(valueOf(root, "machineID"), "m-1");
    EXPECT_EQ(valueOf(root, "mine"), true);
    EXPECT_EQ(valueOf(root, "later"), "2");
    EXPECT_FALSE(root.contains("key1"));
    EXPECT_FALSE(QFileInfo::exists(unsaved));
}

TEST(Defaults, DeletingAnEmptiedFileOrWritingBracesInItStartsTheSettingsOver) {
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "{}");
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", manyKeys(61));
        JsonFileDefaults d(path, never, brief);
        ::close(truncated(path));
        d.set("mine", true);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.flush());
        testing::internal::GetCapturedStderr();
        if (deleted)
            QFile::remove(path);
        else
            writeFile(path, "{}");
        ASSERT_TRUE(d.flush());
        EXPECT_EQ(rootOf(path).keys(), QStringList{"mine"});
        EXPECT_FALSE(QFileInfo::exists(d.unsavedPath()));
    }
}

namespace {

// A person's settings: `shared` holds `value` (left out when undefined), beside another key.
QByteArray settingsWith(const QJsonValue& shared) {
    QJsonObject root{{"other", QJsonObject{{"type", "int"}, {"value", "7"}}}};
    if (!shared.isUndefined()) root.insert("shared", shared);
    return QJsonDocument(root).toJson();
}

const QJsonValue absent(QJsonValue::Undefined);
const QJsonValue original = platform::encodeDefaultsValue(QStringLiteral("original"));
const QJsonValue fromPerson = platform::encodeDefaultsValue(QStringLiteral("fromperson"));
const QJsonValue fromProgram = platform::encodeDefaultsValue(QStringLiteral("fromprogram"));

} // namespace

// The program changes `shared` while the file is empty and quits; the person then writes the
// file back. The next start takes the change only where the person left what the file held for
// the key when the program made the change; a value of theirs, or the key removed, stays, and
// starting over drops it.
TEST(Defaults, AChangeKeptAsideNeverBeatsWhatThePersonWroteSince) {
    const QJsonValue null(QJsonValue::Null);
    struct Case {
        const char* name;
        QJsonValue before;              // `shared` when the program read the file
        QVariant change;                // what the program sets (invalid: removes the key)
        std::optional<QByteArray> back; // what the person writes; none: deletes the file
        QJsonValue after;               // `shared` in the file once the next start saved
        // Written by hand after the program read the file and before its change.
        std::optional<QByteArray> editedBefore = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"another value over a key that was not there", absent, "fromprogram",
         settingsWith(fromPerson), fromPerson},
        {"another value", original, "fromprogram", settingsWith(fromPerson), fromPerson},
        {"the value read", original, "fromprogram", settingsWith(original), fromProgram},
        // Removing the key is an edit too, made after the change.
        {"the key removed", original, "fromprogram", settingsWith(absent), absent},
        {"a Boolean, the key still left out", absent, true, settingsWith(absent),
         platform::encodeDefaultsValue(true)},
        {"removed, the value read", original, QVariant(), settingsWith(original), absent},
        {"removed, another value", original, QVariant(), settingsWith(fromPerson), fromPerson},
        {"a null member read and written back", null, "fromprogram", settingsWith(null),
         fromProgram},
        {"a null member where none was", absent, "fromprogram", settingsWith(null), null},
        {"{}", original, "fromprogram", QByteArray("{}"), absent},
        {"deleted", original, "fromprogram", std::nullopt, absent},
        // The person's edit came first: the change was made over it and is the later one.
        {"edited by hand before the change, written back so", original, "fromprogram",
         settingsWith(fromPerson), fromProgram, settingsWith(fromPerson)},
        {"removed by hand before the change, written back so", original, "fromprogram",
         settingsWith(absent), fromProgram, settingsWith(absent)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", settingsWith(c.before));
        QString unsaved;
        testing::internal::CaptureStderr();
        {
            JsonFileDefaults d(path, never, brief);
            unsaved = d.unsavedPath();
            if (c.editedBefore) { // edited, changed, then emptied
                writeFile(path, *c.editedBefore);
                d.set("shared", c.change);
                ::close(truncated(path));
            } else { // emptied, then changed
                ::close(truncated(path));
                d.set("shared", c.change);
            }
            EXPECT_FALSE(d.flush());
        } // quit
        ASSERT_TRUE(QFileInfo::exists(unsaved));
        if (c.back)
            writeFile(path, *c.back);
        else
            QFile::remove(path);
        {
            JsonFileDefaults d(path, never, brief);
            const std::optional<QVariant> expected = platform::decodeDefaultsValue(c.after);
            const std::optional<QVariant> got = d.object("shared");
            ASSERT_EQ(got.has_value(), expected.has_value());
            if (got) {
                EXPECT_EQ(*got, *expected);
                EXPECT_EQ(got->typeId(), expected->typeId());
            }
            ASSERT_TRUE(d.flush());
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(rootOf(path).value("shared"), c.after);
        EXPECT_EQ(QFileInfo::exists(path), c.back.has_value()); // nothing brought back
        EXPECT_FALSE(QFileInfo::exists(unsaved));
    }
}

// An earlier version kept the changes alone, without what the file held: each lands only where
// the file lacks its key, so whatever the person holds there stays.
TEST(Defaults, ChangesKeptByAnEarlierVersionLandOnlyWhereTheFileLacksTheirKey) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", settingsWith(fromPerson));
    const QString unsaved =
        home.write(".config/Tolvenor/app.json.unsaved",
                   "{\"shared\":" + typed("string", "\"fromprogram\"") +
                       ",\"added\":" + typed("bool", "true") + ",\"other\":null}");
    {
        JsonFileDefaults d(path, never, brief);
        EXPECT_EQ(d.stringValue("shared"), QStringLiteral("fromperson"));
        EXPECT_EQ(d.boolValue("added"), true);
        EXPECT_EQ(d.intValue("other"), 7);
        ASSERT_TRUE(d.flush());
    }
    const QJsonObject root = rootOf(path);
    EXPECT_EQ(root.value("shared"), fromPerson);
    EXPECT_EQ(valueOf(root, "added"), true);
    EXPECT_EQ(valueOf(root, "other"), "7");
    EXPECT_FALSE(QFileInfo::exists(unsaved));
}

// While the program runs the same holds: a change that waits for a file someone emptied, or one
// not saved yet when someone edits its key, gives way to the value they wrote since, and the
// store reads theirs from then on.
TEST(Defaults, AChangeMergedWhileTheProgramRunsGivesWayToAValueWrittenSince) {
    struct Case {
        const char* name;
        bool emptied; // emptied and written back through the same descriptor
        QJsonValue back;
        QJsonValue expected;
    };
    const std::vector<Case> cases = {
        {"emptied, another value", true, fromPerson, fromPerson},
        {"emptied, the value read", true, original, fromProgram},
        {"emptied, the key removed", true, absent, absent},
        {"edited, another value", false, fromPerson, fromPerson},
        {"edited, the key removed", false, absent, absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", settingsWith(original));
        JsonFileDefaults d(path, never, brief);
        const int fd = c.emptied ? truncated(path) : -1;
        d.set("shared", QStringLiteral("fromprogram"));
        d.set("mine", true);
        if (c.emptied) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(d.flush());
            testing::internal::GetCapturedStderr();
            ASSERT_TRUE(writeAll(fd, settingsWith(c.back)));
            ::close(fd);
        } else {
            writeFile(path, settingsWith(c.back));
        }
        ASSERT_TRUE(d.flush());
        const QJsonObject root = rootOf(path);
        EXPECT_EQ(root.value("shared"), c.expected);
        EXPECT_EQ(valueOf(root, "mine"), true);
        EXPECT_EQ(d.object("shared"), platform::decodeDefaultsValue(c.expected));
        EXPECT_FALSE(QFileInfo::exists(d.unsavedPath()));
    }

    // Changed again while a save runs: what that save wrote is the program's own, not an edit
    // the newer change gives way to.
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", settingsWith(original));
    JsonFileDefaults d(path, never);
    bool changedAgain = false;
    d.setBeforeReplace([&] {
        if (!std::exchange(changedAgain, true)) d.set("shared", QStringLiteral("second"));
    });
    d.set("shared", QStringLiteral("first"));
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(valueOf(rootOf(path), "shared"), "first");
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(valueOf(rootOf(path), "shared"), "second");
    EXPECT_EQ(d.stringValue("shared"), QStringLiteral("second"));
}

namespace {

// One step of an order of edits of `shared`: by hand in the file, in the program, or a save.
struct Edit {
    enum Kind { hand, app, save } kind;
    QJsonValue value = QJsonValue(QJsonValue::Undefined); // hand: undefined removes the key
    const char* text = nullptr;                           // app: nullptr removes the key

    void apply(JsonFileDefaults& d, const QString& path) const {
        switch (kind) {
        case hand:
            writeFile(path, settingsWith(value));
            break;
        case app:
            if (text)
                d.set("shared", QString::fromLatin1(text));
            else
                d.remove("shared");
            break;
        case save:
            EXPECT_TRUE(d.flush());
            break;
        }
    }
};

Edit byHand(const QJsonValue& value) {
    return {Edit::hand, value};
}
Edit inApp(const char* text) {
    return {Edit::app, QJsonValue(QJsonValue::Undefined), text};
}
const Edit saved{Edit::save};

} // namespace

// Of two edits of `shared`, the later one stands, whether made by hand or in the program, and
// a removal is an edit too: the file and the store both end with it. The program's change is
// made over the file as it stands when it is made, not as it stood at the last save.
TEST(Defaults, OfTwoEditsOfOneKeyTheLaterStandsWhereverItWasMade) {
    struct Case {
        const char* name;
        std::vector<Edit> edits; // then a save
        QJsonValue expected;     // `shared` in the file and in the store
        // Made while the first save runs, after it read the file and before it renames.
        std::vector<Edit> duringSave = {};
    };
    const std::vector<Case> cases = {
        {"by hand, then in the app", {byHand(fromPerson), inApp("fromprogram")}, fromProgram},
        {"in the app, then by hand", {inApp("fromprogram"), byHand(fromPerson)}, fromPerson},
        {"in the app, then removed by hand", {inApp("fromprogram"), byHand(absent)}, absent},
        {"removed by hand, then in the app", {byHand(absent), inApp("fromprogram")}, fromProgram},
        {"by hand, then removed in the app", {byHand(fromPerson), inApp(nullptr)}, absent},
        {"the same value, by hand first", {byHand(fromProgram), inApp("fromprogram")}, fromProgram},
        {"the same value, in the app first",
         {inApp("fromprogram"), byHand(fromProgram)},
         fromProgram},
        {"in the app twice around an edit by hand",
         {inApp("first"), byHand(fromPerson), inApp("fromprogram")},
         fromProgram},
        {"by hand after two changes in the app",
         {inApp("first"), inApp("fromprogram"), byHand(fromPerson)},
         fromPerson},
        {"saved, by hand, then in the app",
         {inApp("first"), saved, byHand(fromPerson), inApp("fromprogram")},
         fromProgram},
        {"saved, in the app, then by hand",
         {inApp("first"), saved, inApp("fromprogram"), byHand(fromPerson)},
         fromPerson},
        {"in the app again during a save",
         {inApp("first"), saved},
         fromProgram,
         {inApp("fromprogram")}},
        {"during a save: by hand, then in the app",
         {inApp("first"), saved},
         fromProgram,
         {byHand(fromPerson), inApp("fromprogram")}},
        {"during a save: in the app, then by hand",
         {inApp("first"), saved},
         fromPerson,
         {inApp("fromprogram"), byHand(fromPerson)}},
        {"during a save: in the app, then removed by hand",
         {inApp("first"), saved},
         absent,
         {inApp("fromprogram"), byHand(absent)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", settingsWith(original));
        JsonFileDefaults d(path, never);
        bool during = false;
        d.setBeforeReplace([&] {
            if (std::exchange(during, true)) return;
            for (const Edit& edit : c.duringSave)
                edit.apply(d, path);
        });
        for (const Edit& edit : c.edits)
            edit.apply(d, path);
        ASSERT_TRUE(d.flush());
        const QJsonObject root = rootOf(path);
        EXPECT_EQ(root.value("shared"), c.expected);
        EXPECT_EQ(valueOf(root, "other"), "7");
        EXPECT_EQ(d.object("shared"), platform::decodeDefaultsValue(c.expected));
        // Read again, the file says the same.
        EXPECT_EQ(JsonFileDefaults(path, never).object("shared"),
                  platform::decodeDefaultsValue(c.expected));
    }
}

// A kept-aside file that is not wholly of a shape the program writes (another version's, edited
// by hand, a change that is no typed value) is left as it is, said once, and nothing of it
// reaches the settings; the settings are saved as they would be without it.
TEST(Defaults, AKeptAsideFileNotWhollyOfTheProgramsShapeIsLeftAsItIs) {
    const QByteArray added = R"("added":)" + typed("string", R"("fromprogram")");
    const QByteArray lastRead = R"("lastRead":{})";
    const std::vector<QByteArray> kept = {
        R"({"version":"2","changes":{)" + added + "}," + lastRead + "}",
        R"({"version":2,"changes":{"added":5},)" + lastRead + "}",
        R"({"version":2,"changes":{"added":{"type":"string"}},)" + lastRead + "}",
        R"({"version":3,"changes":{)" + added + "}," + lastRead + "}",
        R"({"version":2.5,"changes":{)" + added + "}," + lastRead + "}",
        R"({"version":2,"changes":{)" + added + "}}",
        R"({"version":2,"changes":{)" + added + R"(},"lastRead":[]})",
        R"({"version":2,"changes":{)" + added + "}," + lastRead + R"(,"more":1})",
        R"({"added":5})",
        "{" + added + R"(,"more":"x"})",
        "[{" + added + "}]",
        "{" + added,
    };
    for (const QByteArray& bytes : kept) {
        SCOPED_TRACE(bytes.toStdString());
        TempHome home;
        const QString path = home.write(".config/Tolvenor/app.json", settingsWith(original));
        const QString unsaved = home.write(".config/Tolvenor/app.json.unsaved", bytes);
        testing::internal::CaptureStderr();
        {
            JsonFileDefaults d(path, never, brief);
            EXPECT_FALSE(d.object("added"));
            d.set("mine", true);
            ASSERT_TRUE(d.flush());
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("does not hold changes the app can read"), std::string::npos) << said;
        EXPECT_EQ(rootOf(path).keys(), (QStringList{"mine", "other", "shared"}));
        EXPECT_EQ(rootOf(path).value("shared"), original);
        EXPECT_EQ(contents(unsaved), bytes);
    }

    // What the program keeps is always of its shape: a value it cannot read back (a list of a
    // type it does not store) is not kept, and the changes beside it are taken back.
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", settingsWith(original));
    testing::internal::CaptureStderr();
    {
        JsonFileDefaults d(path, never, brief);
        ::close(truncated(path));
        d.set("odd", QVariantList{QVariant(QSize(1, 2))});
        d.set("mine", true);
        EXPECT_FALSE(d.flush());
    }
    writeFile(path, settingsWith(original));
    {
        JsonFileDefaults d(path, never, brief);
        EXPECT_EQ(d.boolValue("mine"), true);
        ASSERT_TRUE(d.flush());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("does not hold changes the app can read"), std::string::npos) << said;
    EXPECT_EQ(rootOf(path).keys(), (QStringList{"mine", "other", "shared"}));
}

// A whole-domain restore (the gallery's) and a change after it wait together for a file being
// written, and both reach it.
TEST(Defaults, ARestoreThatWaitsKeepsTheChangesMadeAfterIt) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", manyKeys(61));
    JsonFileDefaults d(path, never, brief);
    const int fd = truncated(path);
    d.replaceAll({{"restored", true}});
    d.set("after", 2);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.flush());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(writeAll(fd, manyKeys(61)));
    ::close(fd);
    ASSERT_TRUE(d.flush());
    const QJsonObject root = rootOf(path);
    EXPECT_EQ(root.keys(), (QStringList{"after", "restored"}));
}

// A save on the writer that waits for the file makes way for a flush (at quit), which waits
// only its own short while: without that the flush would wait a minute behind it.
TEST(Defaults, AFlushDoesNotWaitBehindASaveThatWaitsForTheFile) {
    TempHome home;
    const QString path = home.write(".config/Tolvenor/app.json", manyKeys(61));
    JsonFileDefaults d(path, 20, {60'000, 200, 20});
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> byCaller = false;
    d.setBeforeReplace([&] { byCaller = std::this_thread::get_id() == caller; });
    QFile::remove(path); // as an editor that writes a new file does, for a moment
    d.set("mine", true);
    QThread::msleep(100); // the writer's save now waits for the file to come back
    ASSERT_TRUE(d.flush());
    EXPECT_TRUE(byCaller);
    EXPECT_EQ(rootOf(path).keys(), QStringList{"mine"});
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
