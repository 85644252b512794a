// Entry point: the render and debug switches first, then the one model, then the tray
// application.

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/DebugCLI.h"
#include "app/MenuBarIcon.h"
#include "gallery/PanelRenderer.h"
#include "platform/Bundle.h"
#include "ui/settings/SettingsWindow.h"
#include "app/MenuRender.h"
#include "platform/Bundle.h"
#include "ui/panel/PanelController.h"
#include "ui/TrayIcon.h"
#include "ui/WindowRouter.h"
#include "ui/window/MainWindow.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

int main(int argc, char** argv) {
    // The state gallery's rendering run, before anything else exists; it ends the process.
    PanelRenderer::renderIfRequested(argc, argv);

    // Without a display the services and the debug switches still run, off screen.
    const bool noDisplay =
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (noDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(Bundle::name());
    QApplication::setApplicationDisplayName(Bundle::displayName());
    QApplication::setApplicationVersion(Bundle::version());
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();

    // Strictly in this order: a switch that acts ends the process before anything later
    // exists, so the model is never built for a render or a model-free switch.
    AppDelegate delegate;
    if (auto code = MenuBarIcon::renderIfRequested(arguments)) return *code;
    DebugCLI::runIfRequested(arguments);
    AppModel model;
    DebugCLI::runIfRequested(arguments, model);
    MenuRender::runIfRequested(arguments, model);
    AppDelegate::setModel(&model);

    TrayIcon tray(model);
    PanelController panel(model, &tray);
    tray.show();
    MainWindow::registerWith(WindowRouter::current(), model);
    SettingsWindow::registerWith(WindowRouter::current(), model);
    OnboardingWindow::registerWith(WindowRouter::current(), model);

    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    QApplication::exec();

    // Work still running on the shared pool reports to the services; let it end before they go.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
