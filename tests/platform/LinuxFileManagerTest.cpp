// Revealing a file: only an absolute path to an existing file reaches the file manager, as a
// file address; without a file manager the file's folder is opened instead, never the file.

#include "platform/linux/LinuxFileManager.h"

#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using platform::FileManager;
using platform::LinuxFileManager;

namespace {

struct Folder {
    QTemporaryDir dir;
    QString file; // an existing file, with a space and a character that needs escaping
    QString sub;  // an existing folder
    Folder() {
        file = dir.path() + QStringLiteral("/render #1.mov");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        sub = dir.path() + QStringLiteral("/frames");
        QDir().mkpath(sub);
    }
};

} // namespace

TEST(FileManager, OnlyAnAbsolutePathToAnExistingFileIsRevealable) {
    Folder f;
    EXPECT_EQ(FileManager::revealable(f.file), f.file);
    // Cleaned, so the file manager is given one plain path.
    EXPECT_EQ(FileManager::revealable(f.dir.path() + QStringLiteral("/frames/../render #1.mov")),
              f.file);
    const QString relative = QDir::current().relativeFilePath(f.file);
    for (const QString& refused :
         {QString(), relative, QStringLiteral("render #1.mov"), f.dir.path() + "/missing.mov",
          f.sub, QStringLiteral("file://") + f.file, QStringLiteral("~/render.mov"),
          f.file + QChar(0) + QStringLiteral("x")}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_FALSE(FileManager::revealable(refused));
    }
}

TEST(LinuxFileManager, ShowsTheFileSelectedThroughTheFileManager) {
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    DesktopServices::Options options;
    options.fileManager = true;
    options.notifications = options.screenSaver = false;
    DesktopServices services(session.address(), QString(), options);
    ASSERT_TRUE(services.ready());
    std::vector<QUrl> folders;
    LinuxFileManager manager(session.address(), [&](const QUrl& u) {
        folders.push_back(u);
        return true;
    });

    Folder f;
    EXPECT_TRUE(manager.reveal(f.file));
    ASSERT_TRUE(waitUntil([&] { return services.shownItems().size() == 1; }));
    const QStringList shown = services.shownItems()[0];
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(QUrl(shown[0]).toLocalFile(), f.file);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("%23"))); // "#" does not end the path

    // A relative, missing or folder path asks nothing of anybody.
    for (const QString& refused : {QDir::current().relativeFilePath(f.file),
                                   f.dir.path() + QStringLiteral("/missing.mov"), f.sub})
        EXPECT_FALSE(manager.reveal(refused));
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(services.shownItems().size(), 1u);
    EXPECT_TRUE(folders.empty());
}

TEST(LinuxFileManager, WithoutAFileManagerOpensTheFolder) {
    Folder f;
    std::vector<QUrl> folders;
    const auto record = [&](const QUrl& u) {
        folders.push_back(u);
        return true;
    };

    // A bus without a file manager on it.
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    LinuxFileManager noService(session.address(), record);
    EXPECT_TRUE(noService.reveal(f.file));
    ASSERT_TRUE(waitUntil([&] { return folders.size() == 1; }));
    EXPECT_EQ(folders[0], QUrl::fromLocalFile(f.dir.path()));

    // No bus at all.
    PrivateBus notStarted(/*startNow=*/false);
    LinuxFileManager noBus(notStarted.address(), record);
    EXPECT_TRUE(noBus.reveal(f.file));
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1], QUrl::fromLocalFile(f.dir.path()));

    // A refused path opens no folder either.
    EXPECT_FALSE(noBus.reveal(QStringLiteral("relative/render.mov")));
    EXPECT_EQ(folders.size(), 2u);
}
