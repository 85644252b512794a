// Entry point: the render and debug switches first, then the one model, then the tray
// application.

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/DebugCLI.h"
#include "app/DisplayCheck.h"
#include "app/MenuBarIcon.h"
#include "app/SingleInstance.h"
#include "gallery/PanelRenderer.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/OffMainThread.h"
#include "ui/DockPresence.h"
#include "ui/MenuRender.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "ui/panel/PanelController.h"
#include "ui/PanelProbe.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/TrayIcon.h"
#include "ui/update/UpdateWindow.h"
#include "ui/window/KeptRunningNotice.h"
#include "ui/window/MainWindow.h"
#include "ui/WindowRouter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <QTimer>
#include <unistd.h>

namespace {

// The one line that says the program is up: where a person finds it and how it ends. Only
// what is true here is offered: Ctrl+C only to a program in the foreground of a terminal, the
// tray's menu only where the icon went to a tray.
QString upLine(bool offScreen, bool inTray) {
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
    QString where;
    QString how;
    if (offScreen) {
        where = QStringLiteral("Tolvenor is running off screen (there is no display), with no "
                               "window and no tray icon.");
        how = terminal
                  ? QStringLiteral("Press Ctrl+C here to end it.")
                  : QStringLiteral("To end it: kill %1").arg(QCoreApplication::applicationPid());
    } else if (inTray) {
        where = QStringLiteral("Tolvenor is running in the system tray.");
        how = terminal ? QStringLiteral("Press Ctrl+C here to end it, or choose Quit Tolvenor in "
                                        "its icon's menu.")
                       : QStringLiteral("To end it, choose Quit Tolvenor in its icon's menu.");
    } else {
        where = QStringLiteral("Tolvenor is running in its main window (this desktop has no "
                               "system tray).");
        how = terminal ? QStringLiteral("Press Ctrl+C here to end it, or Ctrl+Q in its window.")
                       : QStringLiteral("To end it, press Ctrl+Q in its window.");
    }
    return where + u' ' + how;
}

// The switches that run with the live model: they run beside a running copy of the program.
bool modelSwitchRequested(const QStringList& arguments) {
    const qsizetype run = arguments.indexOf(QStringLiteral("--run-command"));
    return arguments.contains(QStringLiteral("--print-status")) ||
           arguments.contains(QStringLiteral("--render-menu")) ||
           (run >= 0 && run + 1 < arguments.size());
}

} // namespace

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);

    // What the command line asks for is decided before anything starts: a mistyped switch
    // must not start the whole program in the background with nothing said.
    switch (const DebugCLI::CommandLine line = DebugCLI::check(given); line.verdict) {
    case DebugCLI::CommandLine::Verdict::help:
        std::fputs(DebugCLI::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case DebugCLI::CommandLine::Verdict::version:
        std::fputs(DebugCLI::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case DebugCLI::CommandLine::Verdict::unknownSwitch:
        std::fputs(DebugCLI::unknownSwitchText(line.unknown).toLocal8Bit().constData(), stderr);
        return 2;
    case DebugCLI::CommandLine::Verdict::run:
        break;
    }

    // The state gallery's rendering run, before anything else exists; it ends the process.
    PanelRenderer::renderIfRequested(argc, argv);

    // Qt ends the whole process when its platform cannot reach the display, so the display is
    // tried first. Without one the services and the switches still run, off screen; a switch
    // also runs off screen when the display it was given is gone (self-tests draw images), but
    // the program itself, which would show nothing anywhere, says so and ends.
    const DisplayCheck::Result display =
        DisplayCheck::check(QProcessEnvironment::systemEnvironment());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (display.verdict == DisplayCheck::Verdict::none) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (display.verdict == DisplayCheck::Verdict::broken) {
            if (!DebugCLI::switchRequested(given)) {
                std::fputs((DisplayCheck::brokenMessage(display) + u'\n').toLocal8Bit().constData(),
                           stderr);
                return 1;
            }
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(Bundle::name());
    QApplication::setApplicationDisplayName(Bundle::displayName());
    QApplication::setApplicationVersion(Bundle::version());
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();

    // A termination signal during a switch's wait ends the process once the holds are back;
    // in the running program it ends the event loop.
    bool eventLoopRunning = false;
    AppDelegate* caught = nullptr;
    AppDelegate delegate([&eventLoopRunning, &caught] {
        if (eventLoopRunning) {
            QCoreApplication::quit();
            return;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        OffMainThread::finish(QDeadlineTimer(OffMainThread::endWaitMs));
        std::_Exit(128 + (caught && caught->lastSignal() ? caught->lastSignal() : SIGTERM));
    });
    caught = &delegate;

    // Strictly in this order: a switch that acts ends the process before anything later
    // exists, so the model is never built for a render or a model-free switch.
    if (auto code = MenuBarIcon::renderIfRequested(arguments)) return *code;
    DebugCLI::runIfRequested(arguments);

    // One copy per person: a later launch shows the first one (or, from another session,
    // says that one runs there) and ends, before it builds a model that would take the same
    // phone commands and write the same settings.
    std::unique_ptr<SingleInstance> instance;
    if (!modelSwitchRequested(arguments)) {
        instance = std::make_unique<SingleInstance>();
        if (instance->claim() != SingleInstance::Claim::first) return 0;
    }

    // The model takes holds from here on: the signals must give them back.
    delegate.catchTerminationSignals();
    AppModel model;
    AppDelegate::setModel(&model);
    DebugCLI::runIfRequested(arguments, model);
    MenuRender::runIfRequested(arguments, model);

    TrayIcon tray(model);
    PanelController panel(model, &tray);
    // The icon is shown even without a tray: Qt puts it in one that appears later.
    const bool trayAtStart = tray.show();
    MainWindow::registerWith(WindowRouter::current(), model);
    SettingsWindow::registerWith(WindowRouter::current(), model);
    OnboardingWindow::registerWith(WindowRouter::current(), model);
    UpdateWindow::follow(model.updater());

    // Without a tray the main window is the way in: at start, and whenever the program is
    // launched again.
    auto showYourself = [&tray, &panel] {
        if (QSystemTrayIcon::isSystemTrayAvailable() && tray.isVisible())
            panel.open(tray.geometry());
        else
            WindowRouter::current().openMain();
    };
    // Closing the window where no tray shows the icon says that the program keeps running.
    KeptRunningNotice::setTrayShown(
        [&tray] { return QSystemTrayIcon::isSystemTrayAvailable() && tray.isVisible(); });
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::showRequested, &panel, showYourself);
    if (!trayAtStart) QTimer::singleShot(0, &panel, [] { WindowRouter::current().openMain(); });

    // Launching has finished once the event loop runs: the views start watching the windows
    // and, on the first launch, open the onboarding. Then the program says in one line that it
    // is up, where it is and how to end it: started from a terminal (`make run`), a tray
    // program would otherwise show nothing there. A second copy that only asked the first to
    // show itself has ended long before.
    const bool offScreen = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                           QGuiApplication::platformName() == QLatin1String("minimal");
    delegate.setOnLaunched([offScreen, trayAtStart] {
        DockPresence::start();
        PanelProbe::start();
        OnboardingWindow::openOnFirstLaunch();
        std::fputs((upLine(offScreen, trayAtStart) + u'\n').toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    });
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    eventLoopRunning = true;
    QApplication::exec();
    eventLoopRunning = false;
    KeptRunningNotice::setTrayShown({});

    // Work still running off the main thread calls the facilities and reports to the services:
    // it ends before they go. Work stuck past the wait must neither keep the program from ending
    // nor run on while the destructors pull objects from under it, so the end then skips them
    // (the tools were ended and the settings written at quit).
    if (!OffMainThread::finish(QDeadlineTimer(OffMainThread::endWaitMs))) {
        platform::Defaults::standard().flush();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(0);
    }
    return 0;
}
