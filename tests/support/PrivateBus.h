#pragma once
// A message bus of a test's own: a dbus-daemon with a private configuration (no service
// activation, a socket in a private folder), stopped on destruction. Tests point the D-Bus
// backends at it so that the user's session bus and the system bus are never touched.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PrivateBus {
public:
    // Starts the daemon at once unless `startNow` is false (then `address()` is already
    // known, so a client can try it before anything listens there).
    explicit PrivateBus(bool startNow = true);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool start();
    void stop();
    bool running() const { return daemon_.state() == QProcess::Running && !address_.isEmpty(); }
    // Why the daemon could not be started; empty while it runs.
    QString error() const { return error_; }
    QString address() const { return QStringLiteral("unix:path=") + socketPath(); }

private:
    QString socketPath() const { return dir_.path() + QStringLiteral("/bus"); }

    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
};
