// The login item as an XDG autostart entry, written for real into a private home.

#include "platform/linux/LinuxLoginItem.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(LinuxLoginItem, RegistersAndUnregistersAnAutostartEntry) {
    TempHome home;
    home.env().setValue("XDG_CONFIG_HOME", home.file("config"));
    platform::LinuxLoginItem item("/opt/Tol venor/bin/tolvenor");
    const QString entry = home.file("config/autostart/app.tolvenor.mac.desktop");
    EXPECT_EQ(platform::LinuxLoginItem::entryPath(), entry);
    EXPECT_FALSE(item.enabled());

    EXPECT_EQ(item.registerApp(), std::nullopt);
    EXPECT_TRUE(item.enabled());
    const QByteArray text = contents(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Tol venor/bin/tolvenor\"\n"));

    // An entry the person switched off in the session settings does not count.
    home.write("config/autostart/app.tolvenor.mac.desktop", text + "Hidden=true\n");
    EXPECT_FALSE(item.enabled());

    EXPECT_EQ(item.unregisterApp(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(item.unregisterApp(), std::nullopt); // nothing to remove is no failure
}

TEST(LinuxLoginItem, ConfigFolderFallsBackToTheHome) {
    TempHome home;
    home.env().setValue("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
    EXPECT_EQ(platform::LinuxLoginItem::entryPath(),
              home.file(".config/autostart/app.tolvenor.mac.desktop"));
}

TEST(LinuxLoginItem, FailureIsReportedAndNothingIsEnabled) {
    TempHome home;
    home.write(".config/autostart", "a file where the folder should be");
    platform::LinuxLoginItem item("/usr/bin/tolvenor");
    EXPECT_NE(item.registerApp(), std::nullopt);
    EXPECT_FALSE(item.enabled());
}

TEST(LinuxLoginItem, ExecValueQuotesThePath) {
    struct Case {
        QString program, exec;
    } cases[] = {
        {"/usr/bin/tolvenor", R"("/usr/bin/tolvenor")"},
        {"/a b/c", R"("/a b/c")"},
        // Quote, dollar and backquote get one backslash, which the string escapes double.
        {R"(/a"b$c`d)", R"("/a\\"b\\$c\\`d")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::LinuxLoginItem::execValue(c.program), c.exec);
    EXPECT_FALSE(platform::LinuxLoginItem::entryText("/a\nb", "Tolvenor"));
    EXPECT_FALSE(platform::LinuxLoginItem::entryText("", "Tolvenor"));
}
