#include "platform/linux/LinuxWorkspace.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace platform {

bool LinuxWorkspace::hasTarget(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"))
        return !url.host().isEmpty();
    return scheme == QStringLiteral("mailto");
}

bool LinuxWorkspace::open(const QUrl& url) {
    if (!hasTarget(url)) return false;
    // The desktop's opener lives in the GUI part of Qt; a process without one opens nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QDesktopServices::openUrl(url);
}

} // namespace platform
