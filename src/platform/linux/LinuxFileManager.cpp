#include "platform/linux/LinuxFileManager.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

namespace platform {

LinuxFileManager::LinuxFileManager(QString sessionBusAddress, FolderOpener openFolder)
    : bus_(QDBusConnection::SessionBus, std::move(sessionBusAddress)),
      openFolder_(openFolder ? std::move(openFolder) : FolderOpener(&openWithDesktop)) {}

bool LinuxFileManager::openWithDesktop(const QUrl& folder) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QDesktopServices::openUrl(folder);
}

bool LinuxFileManager::reveal(const QString& path) {
    const std::optional<QString> file = revealable(path);
    if (!file) return false;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(*file).absolutePath());

    QDBusConnection bus = bus_.connection();
    if (!bus.isConnected()) return openFolder_(folder);

    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message.setArguments(
        {QStringList{QUrl::fromLocalFile(*file).toString(QUrl::FullyEncoded)}, QString()});
    // Not waited for: the click that asked must not freeze the panel while a file manager
    // starts. The answer decides whether the folder is opened instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kShowTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, open = openFolder_] {
                         watcher->deleteLater();
                         if (!watcher->isError()) return;
                         // A file manager that is only slow may still show the file.
                         const QDBusError::ErrorType type = watcher->error().type();
                         if (type == QDBusError::NoReply || type == QDBusError::Timeout) return;
                         open(folder);
                     });
    return true;
}

} // namespace platform
