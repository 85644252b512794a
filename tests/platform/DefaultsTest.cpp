#include "platform/Defaults.h"

#include "support/TempHome.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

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

    struct stat st{};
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
    EXPECT_TRUE(S_ISFIFO(modeOf(path)));
}
