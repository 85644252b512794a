#pragma once
// The environment for running the real program in a private home: its own home and XDG
// folders, no desktop or system bus (an address where nothing listens), the offscreen
// platform, and (unless the test writes its own relay setting) widget pushes kept on a closed
// local port. Tests change single variables afterwards where they need to.

#include "support/LocalWidgetPush.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

enum class WidgetPushes { local, asConfigured };

inline QProcessEnvironment privateProgramEnvironment(const QString& home,
                                                     WidgetPushes pushes = WidgetPushes::local) {
    if (pushes == WidgetPushes::local) keepWidgetPushesLocal(home);
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString noBus = QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus");
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noBus);
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), noBus);
    return env;
}

// A run of the real program, ended however the test ends: asked to end, then killed.
struct RunningProgram {
    QProcess process;
    ~RunningProgram() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};
