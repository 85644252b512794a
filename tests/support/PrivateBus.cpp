/*
 * Starts and stops a private dbus-daemon for a test. start() writes a configuration file into the
 * temporary folder, launches the daemon with --nofork and --print-address, and reads its stdout
 * until it prints an address. The address is kept in address_, and running() needs both a live
 * process and that address. stop() ends the daemon and removes the socket file, so start() may be
 * called again.
 */
#include "support/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

PrivateBus::PrivateBus(bool startNow) {
    if (startNow) start();
}

PrivateBus::~PrivateBus() {
    stop();
}

bool PrivateBus::start() {
    // Calling start() again on a running bus does nothing and reports success.
    if (running()) return true;
    error_.clear();
    address_.clear();
    // The folder holds the configuration and the socket, so nothing can start without it.
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the bus");
        return false;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    // The configuration lives in the same private folder as the socket it names.
    const QString config = dir_.path() + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // No <servicedir>: nothing is ever started on demand, so only the test's own services
    // answer on this bus.
    file.write(
        QStringLiteral(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
            .arg(socketPath())
            .toUtf8());
    file.close();

    daemon_.setProgram(program);
    daemon_.setArguments({QStringLiteral("--config-file=") + config,
                          QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    // Waits up to 5 s for the process to exist; listening is confirmed only by the address read
    // below.
    if (!daemon_.waitForStarted(5000)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return false;
    }
    // The daemon prints its address once it listens.
    QByteArray line;
    // Up to 50 waits of 100 ms, about 5 s, ending early once a newline arrives or the daemon
    // exits.
    for (int i = 0; i < 50 && !line.contains('\n'); ++i) {
        daemon_.waitForReadyRead(100);
        line += daemon_.readAllStandardOutput();
        if (daemon_.state() != QProcess::Running) break;
    }
    // A daemon that exited or printed something else is treated as failed, and its stderr becomes
    // the error.
    if (!line.startsWith("unix:")) {
        error_ = QStringLiteral("dbus-daemon printed no address: ") +
                 QString::fromUtf8(daemon_.readAllStandardError()).trimmed();
        // stop() also removes any socket file left by the failed daemon.
        stop();
        return false;
    }
    address_ = QString::fromUtf8(line).trimmed();
    return true;
}

void PrivateBus::stop() {
    if (daemon_.state() != QProcess::NotRunning) {
        // Asks the daemon to end, and kills it only if it is still running after 3 s.
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) {
            daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }
    address_.clear();
    // Removing the socket means a client using address() finds nothing listening after stop().
    QFile::remove(socketPath());
}
