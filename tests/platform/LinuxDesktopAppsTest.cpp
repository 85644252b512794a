/*
 * Checks how LinuxDesktopApps maps a program's path to its desktop entry and an entry's icon name
 * to an icon file, all inside a private home. The fixture points the system data folders at "sys"
 * in that home and the program search path at "bin", so every entry, program and icon the lookups
 * can see is one the test wrote. Cases cover links and PATH lookup, which entries count, ties
 * between entries naming the same program, entries written after a lookup, and how icon files rank
 * by size.
 */
#include "platform/linux/LinuxDesktopApps.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QFile>

using platform::DesktopApp;
using platform::LinuxDesktopApps;

namespace {

// A private home with a second data folder standing for the system's and its own search path.
class DesktopFixture : public ::testing::Test {
protected:
    // Setting XDG_DATA_DIRS and PATH before any test body runs keeps lookups away from the
    // machine's real folders and programs.
    void SetUp() override {
        home.env().setValue("XDG_DATA_DIRS", home.file("sys"));
        home.env().setValue("PATH", home.file("bin"));
    }

    // Writes a shell script and makes it owner-executable so it can stand for an installed
    // program; returns its absolute path.
    QString program(const QString& relative) {
        const QString p = home.write(relative, "#!/bin/sh\n");
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return p;
    }
    // Prepends the group header and Type=Application, so callers write only the keys that differ.
    void entry(const QString& relative, const QString& body) {
        home.write(relative, ("[Desktop Entry]\nType=Application\n" + body).toUtf8());
    }

    TempHome home;
    LinuxDesktopApps apps;
};

} // namespace

TEST_F(DesktopFixture, DataFoldersComeFromTheHomeAndTheEnvironment) {
    // With XDG_DATA_HOME unset, the home's .local/share comes first, followed by each folder from
    // XDG_DATA_DIRS.
    EXPECT_EQ(LinuxDesktopApps::dataFolders(),
              (QStringList{home.file(".local/share"), home.file("sys")}));
    home.env().setValue("XDG_DATA_HOME", home.file("data"));
    // Relative entries are dropped and trailing slashes removed, so "relative:/a/:/b" gives "/a"
    // and "/b". With XDG_DATA_DIRS unset, /usr/local/share and /usr/share are used.
    home.env().setValue("XDG_DATA_DIRS", "relative:/a/:/b");
    EXPECT_EQ(LinuxDesktopApps::dataFolders(), (QStringList{home.file("data"), "/a", "/b"}));
    home.env().setValue("XDG_DATA_DIRS", std::nullopt);
    EXPECT_EQ(LinuxDesktopApps::dataFolders(),
              (QStringList{home.file("data"), "/usr/local/share", "/usr/share"}));
}

TEST_F(DesktopFixture, AProgramFoundThroughThePathAndLinksBelongsToItsApp) {
    const QString real = program("opt/one/one-bin");
    QDir().mkpath(home.file("bin"));
    // The link in bin lets the entry's bare "one" be found through PATH. Both the real file and
    // the link resolve to the same app, while another program in the same folder and a relative
    // path do not.
    QFile::link(real, home.file("bin/one"));
    entry(".local/share/applications/org.example.One.desktop",
          "Name=One\nIcon=org.example.One\nExec=one %U\n");

    // The third field follows whether the entry has an Icon key, as the "plain" entry without one
    // shows below.
    const DesktopApp one{"org.example.One", "One", true};
    EXPECT_EQ(apps.appForExecutable(real), one);
    EXPECT_EQ(apps.appForExecutable(home.file("bin/one")), one);
    EXPECT_FALSE(apps.appForExecutable(program("opt/one/other")));
    EXPECT_FALSE(apps.appForExecutable("relative/one"));
    EXPECT_FALSE(apps.bundle(home.file("opt/One.app")));
}

TEST_F(DesktopFixture, WhichEntriesCount) {
    const QString noIcon = program("opt/plain");
    entry("sys/applications/plain.desktop", "Name=Plain\nExec=" + noIcon + "\n");
    // Only TryExec names a program that exists.
    const QString tried = program("opt/tried");
    entry("sys/applications/tried.desktop",
          "Name=Tried\nIcon=t\nExec=missing-launcher\nTryExec=" + tried + "\n");
    // An interpreter runs many programs: its entry does not claim it.
    const QString python = program("bin/python3");
    entry("sys/applications/script.desktop", "Name=Script\nIcon=s\nExec=python3 /x/y.py\n");
    // Deleted in the home folder's data, and a link rather than an app.
    const QString masked = program("opt/masked");
    entry("sys/applications/masked.desktop", "Name=Masked\nIcon=m\nExec=" + masked + "\n");
    entry(".local/share/applications/masked.desktop", "Hidden=true\n");
    const QString linked = program("opt/linked");
    home.write("sys/applications/link.desktop",
               ("[Desktop Entry]\nType=Link\nIcon=l\nExec=" + linked + "\n").toUtf8());
    // An entry in a vendor subfolder gets the folder in its id.
    const QString vendor = program("opt/vendor-tool");
    entry("sys/applications/acme/tool.desktop", "Name=Tool\nIcon=v\nExec=" + vendor + "\n");
    // Not an entry at all.
    home.write("sys/applications/broken.desktop", "garbage");

    // An id is the file name without ".desktop", with a vendor subfolder joined by a dash
    // ("acme/tool" becomes "acme-tool"). Hidden=true in the home masks the system entry with the
    // same id, and Type=Link entries, interpreter commands and unparsable files give no app.
    EXPECT_EQ(apps.appForExecutable(noIcon), (DesktopApp{"plain", "Plain", false}));
    EXPECT_EQ(apps.appForExecutable(tried), (DesktopApp{"tried", "Tried", true}));
    EXPECT_FALSE(apps.appForExecutable(python));
    EXPECT_FALSE(apps.appForExecutable(masked));
    EXPECT_FALSE(apps.appForExecutable(linked));
    EXPECT_EQ(apps.appForExecutable(vendor), (DesktopApp{"acme-tool", "Tool", true}));
}

TEST_F(DesktopFixture, OfEntriesSharingAProgramTheOneNamedLikeItWins) {
    const QString code = program("opt/code/code");
    entry("sys/applications/code-url-handler.desktop",
          "Name=Code URL\nIcon=code\nNoDisplay=true\nExec=" + code + " --open-url %U\n");
    entry("sys/applications/aaa.desktop", "Name=Other\nIcon=code\nExec=" + code + "\n");
    entry("sys/applications/com.example.code.desktop", "Name=Code\nIcon=code\nExec=" + code + "\n");
    // All three entries run the same program. The one whose id ends in the program's file name
    // beats both the alphabetically earlier "aaa" and the NoDisplay handler.
    EXPECT_EQ(apps.appForExecutable(code)->id, "com.example.code");
}

TEST_F(DesktopFixture, AnEntryInstalledLaterIsFound) {
    const QString later = program("opt/later");
    // The first lookup finds nothing, but the entry written afterwards must still be found, so no
    // result from the earlier scan is kept.
    EXPECT_FALSE(apps.appForExecutable(later));
    entry(".local/share/applications/later.desktop", "Name=Later\nIcon=x\nExec=" + later + "\n");
    EXPECT_EQ(apps.appForExecutable(later), (DesktopApp{"later", "Later", true}));
}

TEST_F(DesktopFixture, IconFilesLargestFirst) {
    entry("sys/applications/a.desktop", "Name=A\nIcon=a\nExec=a\n");
    EXPECT_FALSE(apps.iconFile("a"));
    home.write("sys/icons/hicolor/16x16/apps/a.png", "x");
    home.write("sys/icons/hicolor/32x16/apps/a.png", "x"); // not a square size folder
    // With only a 16x16 folder and a non-square one, the 16x16 file is picked.
    EXPECT_EQ(apps.iconFile("a"), home.file("sys/icons/hicolor/16x16/apps/a.png"));
    home.write(".local/share/icons/hicolor/48x48/apps/a.png", "x");
    home.write("sys/icons/hicolor/256x256/apps/a.png", "x");
    // The 256x256 file in the system folder beats 48x48 in the home folder, so size outranks
    // folder order.
    EXPECT_EQ(apps.iconFile("a"), home.file("sys/icons/hicolor/256x256/apps/a.png"));
    home.write("sys/icons/hicolor/scalable/apps/a.svg", "x");
    // A scalable SVG outranks every fixed size.
    EXPECT_EQ(apps.iconFile("a"), home.file("sys/icons/hicolor/scalable/apps/a.svg"));

    // A name written with its extension finds the same files.
    entry("sys/applications/b.desktop", "Name=B\nIcon=a.png\nExec=b\n");
    // The ".png" in the Icon value is dropped before searching, so the scalable SVG is still
    // found.
    EXPECT_EQ(apps.iconFile("b"), home.file("sys/icons/hicolor/scalable/apps/a.svg"));

    const QString absolute = home.write("art/c.png", "x");
    entry("sys/applications/c.desktop", "Name=C\nIcon=" + absolute + "\nExec=c\n");
    // An absolute Icon path is returned as it stands when the file exists. A missing absolute
    // file, no Icon key, or an unknown id gives nothing.
    EXPECT_EQ(apps.iconFile("c"), absolute);
    entry("sys/applications/d.desktop", "Name=D\nIcon=" + home.file("art/none.png") + "\nExec=d\n");
    EXPECT_FALSE(apps.iconFile("d"));
    entry("sys/applications/e.desktop", "Name=E\nExec=e\n");
    EXPECT_FALSE(apps.iconFile("e"));
    EXPECT_FALSE(apps.iconFile("unknown"));
}
