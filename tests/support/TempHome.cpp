/*
 * Creates a temporary home and installs a fake environment pointing at it for the object's
 * lifetime.
 */
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>

TempHome::TempHome() : dir_(QDir::tempPath() + "/tolvenor-home-XXXXXX") {
    env_.setHome(dir_.path());
    // Installed after the home is set, so the program never sees an empty home.
    platform::Environment::install(&env_);
}

// Uninstalls the fake environment.
TempHome::~TempHome() { platform::Environment::install(nullptr); }

QString TempHome::write(const QString& relative, const QByteArray& content) const {
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    return p;
}
