#include "platform/linux/LinuxPowerControl.h"

#include "platform/Bundle.h"

#include "platform/linux/ResumeListener.h"

#include <fcntl.h>
#include <QCoreApplication>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QStringList>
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

const QString kPowerManagement = QStringLiteral("org.freedesktop.PowerManagement");
const QString kPowerManagementPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString kPowerManagementInhibit = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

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

// Why a call got no usable answer, for the log.
QString failureOf(const QString& service, const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage)
        return service + QStringLiteral(": ") +
               (reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
    return service + QStringLiteral(": unexpected answer");
}

std::optional<bool> readLidClosed(DBusLink& system) {
    const QDBusMessage reply =
        system.call(kLogind, kLogindPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("Get"), {kLogindManager, QStringLiteral("LidClosed")});
    if (!isReply(reply) || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

class ResumeSubscription : public PowerControl::Subscription {
public:
    explicit ResumeSubscription(ResumeListener* listener) : listener_(listener) {}
    ~ResumeSubscription() override {
        if (QCoreApplication::instance())
            listener_->deleteLater();
        else
            delete listener_;
    }

private:
    ResumeListener* listener_;
};

} // namespace

LinuxPowerControl::LinuxPowerControl(QString sessionBusAddress, QString systemBusAddress)
    : session_(
          std::make_shared<DBusLink>(QDBusConnection::SessionBus, std::move(sessionBusAddress))),
      system_(std::make_shared<DBusLink>(QDBusConnection::SystemBus, std::move(systemBusAddress))),
      lidState_([system = system_] { return readLidClosed(*system); }, std::nullopt) {}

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

int LinuxPowerControl::logindInhibit(const QString& what, const QString& why, QString* whyNot) {
    const QDBusMessage reply =
        system_->call(kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"),
                      {what, Bundle::name(), why, QStringLiteral("block")});
    const auto fd = isReply(reply) && !reply.arguments().isEmpty()
                        ? reply.arguments().constFirst().value<QDBusUnixFileDescriptor>()
                        : QDBusUnixFileDescriptor();
    if (!fd.isValid()) {
        if (whyNot) *whyNot = failureOf(QStringLiteral("logind"), reply);
        return -1;
    }
    // Our own copy, closed on exec: a program started later must not keep the inhibitor alive
    // after we have let it go.
    return ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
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
        session_->callNoWait(kSessionManager, kSessionManagerPath, kSessionManager,
                             QStringLiteral("Uninhibit"), {hold.cookie});
        break;
    case Via::powerManagement:
        session_->callNoWait(kPowerManagement, kPowerManagementPath, kPowerManagementInhibit,
                             QStringLiteral("UnInhibit"), {hold.cookie});
        break;
    case Via::screenSaver:
        session_->callNoWait(kScreenSaver, kScreenSaverPath, kScreenSaver,
                             QStringLiteral("UnInhibit"), {hold.cookie});
        break;
    case Via::logind:
        // logind ends the inhibitor when the last copy of its descriptor is closed.
        if (hold.fd >= 0) ::close(hold.fd);
        break;
    }
}

PowerControl::Grant LinuxPowerControl::takeSystemHold(const QString& name) {
    QStringList failures;
    // Where a desktop session manager runs, it is the one that decides on suspending, so ask it
    // first; neither desktop service is started on demand when there is none.
    const QDBusMessage manager = session_->call(
        kSessionManager, kSessionManagerPath, kSessionManager, QStringLiteral("Inhibit"),
        {Bundle::identifier(), quint32(0), name, kInhibitSuspend}, /*autoStart=*/false);
    if (auto cookie = cookieOf(manager)) return {remember({Via::sessionManager, *cookie, -1}), {}};
    failures << failureOf(QStringLiteral("session manager"), manager);

    const QDBusMessage pm =
        session_->call(kPowerManagement, kPowerManagementPath, kPowerManagementInhibit,
                       QStringLiteral("Inhibit"), {Bundle::name(), name}, /*autoStart=*/false);
    if (auto cookie = cookieOf(pm)) return {remember({Via::powerManagement, *cookie, -1}), {}};
    failures << failureOf(QStringLiteral("power management"), pm);

    QString logindFailure;
    const int fd = logindInhibit(QStringLiteral("sleep"), name, &logindFailure);
    if (fd >= 0) return {remember({Via::logind, 0, fd}), {}};
    failures << logindFailure;
    return {0, failures.join(QStringLiteral("; "))};
}

PowerControl::Grant LinuxPowerControl::takeDisplayHold(const QString& name) {
    const QDBusMessage reply = session_->call(kScreenSaver, kScreenSaverPath, kScreenSaver,
                                              QStringLiteral("Inhibit"), {Bundle::name(), name});
    if (auto cookie = cookieOf(reply)) return {remember({Via::screenSaver, *cookie, -1}), {}};
    return {0, failureOf(QStringLiteral("screen saver"), reply)};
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
    // Closing the descriptor always ends the inhibitor; with none held the mode is off already.
    if (fd >= 0) ::close(fd);
    return true;
}

bool LinuxPowerControl::lidClosedModeAvailable() {
    {
        std::lock_guard lock(mutex_);
        if (lidFd_ >= 0) return true;
    }
    // Only a granted inhibitor shows that the mode can be had: logind answering is not enough
    // (a policy may refuse the lid switch to this user). It is given back at once.
    const int fd = logindInhibit(QStringLiteral("handle-lid-switch"), kLidReason);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

PowerControl::LidAnswer LinuxPowerControl::probeLidClosedMode() {
    {
        std::lock_guard lock(mutex_);
        if (lidFd_ >= 0) return {true, {}};
    }
    const QDBusMessage reply = system_->call(
        kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"),
        {QStringLiteral("handle-lid-switch"), Bundle::name(), kLidReason, QStringLiteral("block")});
    const auto fd = isReply(reply) && !reply.arguments().isEmpty()
                        ? reply.arguments().constFirst().value<QDBusUnixFileDescriptor>()
                        : QDBusUnixFileDescriptor();
    // The received descriptor closes with `fd`: the trial inhibitor ends here.
    if (fd.isValid()) return {true, {}};
    return {false, lidRefusal(reply)};
}

QString LinuxPowerControl::lidRefusal(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage)
        return QStringLiteral("logind gave an answer that holds no inhibitor");
    const QString name = reply.errorName();
    if (name == QStringLiteral("org.freedesktop.DBus.Error.Disconnected"))
        return QStringLiteral("there is no system bus to reach logind on");
    if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.Timeout") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.TimedOut"))
        return QStringLiteral("logind, which does it, does not answer on this computer");
    // A refusal (a policy, too many inhibitors): logind's own words say which.
    QString words = reply.errorMessage().simplified().left(160);
    if (words.isEmpty()) words = name;
    return QStringLiteral("logind refused (") + words + u')';
}

bool LinuxPowerControl::lidSetupInstalled() {
    return false;
}

bool LinuxPowerControl::installLidSetup() {
    return true;
}

void LinuxPowerControl::removeLidSetup() {}

std::optional<bool> LinuxPowerControl::lidClosed() {
    // Every status snapshot asks; a hung logind must not stall the one who asks.
    return lidState_.get();
}

std::unique_ptr<PowerControl::Subscription>
LinuxPowerControl::followResume(std::function<void()> onResume) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    QDBusConnection bus = system_->connection();
    if (!bus.isConnected()) return nullptr;
    auto* listener = new ResumeListener(std::move(onResume));
    // Notices are handed over in the main thread, whichever thread subscribes.
    if (listener->thread() != app->thread()) listener->moveToThread(app->thread());
    if (!bus.connect(kLogind, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"),
                     listener, SLOT(prepareForSleep(bool)))) {
        delete listener;
        return nullptr;
    }
    return std::make_unique<ResumeSubscription>(listener);
}

} // namespace platform
