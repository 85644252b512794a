// Entry point: the debug switches first, then the tray application.

#include "app/DebugCLI.h"
#include "app/MenuBarIcon.h"
#include "platform/Bundle.h"
#include "ui/TrayIcon.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    // Without a display the services and the debug switches still run, off screen.
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") &&
                           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (noDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(Bundle::name());
    QApplication::setApplicationDisplayName(Bundle::displayName());
    QApplication::setApplicationVersion(Bundle::version());
    QApplication::setQuitOnLastWindowClosed(false);

    if (auto code = MenuBarIcon::renderIfRequested(QApplication::arguments())) return *code;
    DebugCLI::runIfRequested(QApplication::arguments());

    TrayIcon tray;
    tray.show();
    return QApplication::exec();
}
