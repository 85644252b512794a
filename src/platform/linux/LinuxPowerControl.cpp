#include "platform/linux/LinuxPowerControl.h"

#include "platform/Bundle.h"

#include <fcntl.h>
#include <QCoreApplication>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <unistd.h>

namespace platform {
namespace {

const QString kSessionManager = QStringLiteral("org.gnome.SessionManager");
const QString kSessionManagerPath = QStringLiteral("/org/gnome/SessionManager");
// The session manager's flag for "do not suspend the session or the computer".
constexpr quint32 kInhibitSuspend = 4;

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

const QString kLidReason =
    QStringLiteral("Tolvenor: keeping the computer awake with the lid closed");

bool isReply(const QDBusMessage& m) {
    return m.type() == QDBusMessage::ReplyMessage;
}

std::optional<quint32> cookieOf(const QDBusMessage& reply) {
    if (!isReply(reply) || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant v = reply.arguments().constFirst();
    if (v.typeId() != QMetaType::UInt) return std::nullopt;
    return v.toUInt();
}

} // namespace

LinuxPowerControl::LinuxPowerControl(QString sessionBusAddress, QString systemBusAddress)
    : session_(QDBusConnection::SessionBus, std::move(sessionBusAddress)),
      system_(QDBusConnection::SystemBus, std::move(systemBusAddress)) {}

LinuxPowerControl::~LinuxPowerControl() {
    std::lock_guard lock(mutex_);
    // Holds still taken go back with us: descriptors are closed, cookies given back while the
    // bus is still there (services drop the rest when our connection ends).
    for (const auto& [id, hold] : holds_)
        if (hold.via == Via::logind || QCoreApplication::instance()) release(hold);
    holds_.clear();
    if (lidFd_ >= 0) ::close(lidFd_);
    lidFd_ = -1;
}

int LinuxPowerControl::logindInhibit(const QString& what, const QString& why) {
    const QDBusMessage reply =
        system_.call(kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"),
                     {what, Bundle::name(), why, QStringLiteral("block")});
    if (!isReply(reply) || reply.arguments().isEmpty()) return -1;
    const auto fd = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!fd.isValid()) return -1;
    // Our own copy, closed on exec: a program started later must not keep the inhibitor alive
    // after we have let it go.
    return ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

bool LinuxPowerControl::logindAnswers() {
    return isReply(system_.call(kLogind, kLogindPath, QStringLiteral("org.freedesktop.DBus.Peer"),
                                QStringLiteral("Ping"), {}));
}

PowerControl::HoldID LinuxPowerControl::remember(const Hold& hold) {
    std::lock_guard lock(mutex_);
    HoldID id = nextID_++;
    if (nextID_ == 0) nextID_ = 1; // 0 names no hold
    holds_[id] = hold;
    return id;
}

void LinuxPowerControl::release(const Hold& hold) {
    switch (hold.via) {
    case Via::sessionManager:
        session_.callNoWait(kSessionManager, kSessionManagerPath, kSessionManager,
                            QStringLiteral("Uninhibit"), {hold.cookie});
        break;
    case Via::screenSaver:
        session_.callNoWait(kScreenSaver, kScreenSaverPath, kScreenSaver,
                            QStringLiteral("UnInhibit"), {hold.cookie});
        break;
    case Via::logind:
        // logind ends the inhibitor when the last copy of its descriptor is closed.
        if (hold.fd >= 0) ::close(hold.fd);
        break;
    }
}

PowerControl::HoldID LinuxPowerControl::createSystemHold(const QString& name) {
    // Where a desktop session manager runs, it is the one that decides on suspending, so ask it
    // first; it is not started on demand when there is none.
    const QDBusMessage reply = session_.call(
        kSessionManager, kSessionManagerPath, kSessionManager, QStringLiteral("Inhibit"),
        {Bundle::identifier(), quint32(0), name, kInhibitSuspend}, /*autoStart=*/false);
    if (auto cookie = cookieOf(reply)) return remember({Via::sessionManager, *cookie, -1});

    const int fd = logindInhibit(QStringLiteral("sleep"), name);
    if (fd < 0) return 0;
    return remember({Via::logind, 0, fd});
}

PowerControl::HoldID LinuxPowerControl::createDisplayHold(const QString& name) {
    const QDBusMessage reply = session_.call(kScreenSaver, kScreenSaverPath, kScreenSaver,
                                             QStringLiteral("Inhibit"), {Bundle::name(), name});
    if (auto cookie = cookieOf(reply)) return remember({Via::screenSaver, *cookie, -1});
    return 0;
}

void LinuxPowerControl::releaseHold(HoldID id) {
    Hold hold;
    {
        std::lock_guard lock(mutex_);
        auto it = holds_.find(id);
        if (it == holds_.end()) return;
        hold = it->second;
        holds_.erase(it);
    }
    release(hold);
}

bool LinuxPowerControl::switchLidClosedMode(bool on) {
    if (on) {
        {
            std::lock_guard lock(mutex_);
            if (lidFd_ >= 0) return true;
        }
        const int fd = logindInhibit(QStringLiteral("handle-lid-switch"), kLidReason);
        if (fd < 0) return false;
        std::lock_guard lock(mutex_);
        lidFd_ = fd;
        return true;
    }
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        std::swap(fd, lidFd_);
    }
    // Closing the descriptor always ends the inhibitor. With none held, the answer says whether
    // the mode could be had, which is what the harmless direction is asked for.
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return logindAnswers();
}

bool LinuxPowerControl::lidSetupInstalled() {
    return false;
}

bool LinuxPowerControl::installLidSetup() {
    return true;
}

void LinuxPowerControl::removeLidSetup() {}

std::optional<bool> LinuxPowerControl::lidClosed() {
    const QDBusMessage reply =
        system_.call(kLogind, kLogindPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("Get"), {kLogindManager, QStringLiteral("LidClosed")});
    if (!isReply(reply) || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

} // namespace platform
