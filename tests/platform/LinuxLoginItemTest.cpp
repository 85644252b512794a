// The login item as an XDG autostart entry, written for real into a private home.

#include "platform/linux/LinuxLoginItem.h"
#include "support/TempHome.h"

#include <functional>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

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

// Whatever else sits at the entry's path (a FIFO, a huge file, a link to an endless device) is
// not waited on nor read whole: launch at login counts as off, with one line, and turning it on
// puts a plain file there, leaving whatever a link named as it was.
TEST(LinuxLoginItem, AnEntryThatIsNoSmallRegularFileCountsAsOffAndIsReplaced) {
    TempHome home;
    home.env().setValue("XDG_CONFIG_HOME", home.file("config"));
    const QByteArray notes = "[Desktop Entry]\nName=mine\n";
    const QString mine = home.write("mine.desktop", notes);
    const QString entry = home.file("config/autostart/app.tolvenor.mac.desktop");
    ASSERT_TRUE(QDir().mkpath(home.file("config/autostart")));
    const QByteArray path = QFile::encodeName(entry);
    struct Case {
        const char* what;
        std::function<bool()> make;
        bool said;
    };
    const Case cases[] = {
        {"fifo", [&] { return ::mkfifo(path.constData(), 0600) == 0; }, true},
        {"huge file",
         [&] {
             QFile f(entry);
             return f.open(QIODevice::WriteOnly) && f.resize(qint64(4) << 30);
         },
         true},
        {"link to /dev/zero", [&] { return QFile::link("/dev/zero", entry); }, true},
        {"folder", [&] { return QDir().mkdir(entry); }, true},
        {"link to the person's entry", [&] { return QFile::link(mine, entry); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        platform::LinuxLoginItem item("/usr/bin/tolvenor");
        testing::internal::CaptureStderr();
        // An entry read through a link counts as any other.
        EXPECT_EQ(item.enabled(), !c.said);
        EXPECT_EQ(item.enabled(), !c.said);
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(said.count('\n'), c.said ? 1 : 0) << said.toStdString();
        if (c.said) {
            EXPECT_TRUE(said.startsWith("the autostart entry " + entry)) << said.toStdString();
        }

        if (QFileInfo(entry).isDir()) {
            EXPECT_NE(item.registerApp(), std::nullopt); // the folder is the person's
            ASSERT_TRUE(QDir().rmdir(entry));
            continue;
        }
        EXPECT_EQ(item.registerApp(), std::nullopt);
        struct stat st {};
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_TRUE(contents(entry).contains("\nExec=\"/usr/bin/tolvenor\"\n"));
        EXPECT_TRUE(item.enabled());
        EXPECT_EQ(contents(mine), notes);
        ASSERT_EQ(item.unregisterApp(), std::nullopt);
    }
}
