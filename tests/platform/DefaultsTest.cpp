#include "platform/Defaults.h"

#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>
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
