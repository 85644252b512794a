/*
 * Answers whether the screen is locked and reports changes, asking logind on the system bus first
 * and the session bus screen saver second. sessionPath finds the logind session, by pid or else
 * through the user's Display property. lockedHint and screenSaverActive each probe one source and
 * return nothing when it does not answer with the expected type. locked and follow use the first
 * source that answers. follow gives a ScreenLockListener to the bus as the signal receiver, and
 * the returned ListenerSubscription owns it and destroys it when destroyed.
 */
#include "platform/linux/LinuxScreenLock.h"

#include "platform/linux/ScreenLockListener.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QThread>
#include <unistd.h>

namespace platform {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kUser = QStringLiteral("org.freedesktop.login1.User");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLockedHint = QStringLiteral("LockedHint");

// A reply counts only when it is a method return with at least one argument, so error replies and
// empty returns fall through to the callers' fallbacks.
bool answered(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

// Accepts only a real object path. An empty path or "/" gives nothing, so callers treat both like
// a failed call.
std::optional<QString> objectPath(const QVariant& v) {
    if (v.metaType() != QMetaType::fromType<QDBusObjectPath>()) return std::nullopt;
    const QString path = v.value<QDBusObjectPath>().path();
    if (path.isEmpty() || path == QLatin1String("/")) return std::nullopt;
    return path;
}

// The value inside a property reply (a variant wrapped in a variant).
QVariant propertyValue(const QDBusMessage& reply) {
    // A failed call gives an invalid QVariant, whose type matches none of the types the callers
    // check for.
    if (!answered(reply)) return {};
    const QVariant outer = reply.arguments().constFirst();
    // Properties.Get returns a variant. When it still arrives wrapped as a QDBusVariant it is
    // unwrapped here, and otherwise the argument is returned as it came.
    if (outer.metaType() == QMetaType::fromType<QDBusVariant>())
        return outer.value<QDBusVariant>().variant();
    return outer;
}

// Ties the listener's lifetime to the subscription that follow returns: the subscription owns the
// listener and frees it when destroyed.
class ListenerSubscription : public ScreenLock::Subscription {
public:
    explicit ListenerSubscription(ScreenLockListener* listener) : listener_(listener) {}
    // The listener lives in the main thread; this may be dropped anywhere. Dropped there, no
    // notice may follow.
    ~ListenerSubscription() override {
        // Deleting directly is allowed only in the listener's own thread. From any other thread,
        // deleteLater queues the deletion to the thread the listener lives in.
        if (listener_->thread() == QThread::currentThread())
            delete listener_;
        else
            listener_->deleteLater();
    }

private:
    // Owned, and never null for a subscription made by follow.
    ScreenLockListener* listener_;
};

} // namespace

// Slot for the session's PropertiesChanged signal. The third argument, the invalidated property
// names, is ignored.
void ScreenLockListener::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                           const QStringList&) {
    // logind sends the new value along; a bare invalidation carries none and is left for the
    // next change that does.
    if (interface != kSession || !onChange_) return;
    // Only a LockedHint that arrives as a bool is reported. Other changed session properties, or a
    // value of another type, give no call.
    const auto it = changed.constFind(kLockedHint);
    if (it != changed.constEnd() && it->metaType() == QMetaType::fromType<bool>())
        onChange_(it->toBool());
}

LinuxScreenLock::LinuxScreenLock(QString systemBusAddress, QString sessionBusAddress,
                                 std::optional<pid_t> pid, std::optional<uid_t> uid)
    : system_(QDBusConnection::SystemBus, std::move(systemBusAddress)),
      session_(QDBusConnection::SessionBus, std::move(sessionBusAddress)),
      pid_(pid.value_or(::getpid())), uid_(uid.value_or(::getuid())) {}

// Asks logind for the session holding pid_ first. If that fails or gives no usable path, it looks
// up uid_'s user object and reads its Display property, and any failed step there returns nothing.
std::optional<QString> LinuxScreenLock::sessionPath() {
    const QDBusMessage own = system_.call(kLogind, kLogindPath, kManager,
                                          QStringLiteral("GetSessionByPID"), {quint32(pid_)});
    if (answered(own))
        if (auto path = objectPath(own.arguments().constFirst())) return path;

    // Started outside any session (a user service, say): the user's graphical session.
    const QDBusMessage user =
        system_.call(kLogind, kLogindPath, kManager, QStringLiteral("GetUser"), {quint32(uid_)});
    if (!answered(user)) return std::nullopt;
    const auto userPath = objectPath(user.arguments().constFirst());
    if (!userPath) return std::nullopt;
    const QVariant display =
        propertyValue(system_.call(kLogind, *userPath, kProperties, QStringLiteral("Get"),
                                   {kUser, QStringLiteral("Display")}));
    // The struct property arrives as a QDBusArgument still to be read. Any other type means the
    // reply cannot be used.
    if (display.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    // A (session id, session object path) pair; the path is "/" when there is no such session.
    const QDBusArgument arg = display.value<QDBusArgument>();
    // The signature is checked before extracting, so the >> operators only run on a (string,
    // object path) struct.
    if (arg.currentSignature() != QLatin1String("(so)")) return std::nullopt;
    QString id;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> id >> path;
    arg.endStructure();
    // Wrapped back into a QVariant so that objectPath applies the same empty-and-"/" rule as for
    // GetSessionByPID.
    return objectPath(QVariant::fromValue(path));
}

// Nothing comes back when the call fails or the value is not a bool; that is how locked and follow
// tell that logind gives no answer.
std::optional<bool> LinuxScreenLock::lockedHint(const QString& session) {
    const QVariant v = propertyValue(system_.call(kLogind, session, kProperties,
                                                  QStringLiteral("Get"), {kSession, kLockedHint}));
    if (v.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return v.toBool();
}

std::optional<bool> LinuxScreenLock::screenSaverActive() {
    // autoStart is off, so the call does not ask the bus to start the service. A missing screen
    // saver simply gives no usable reply.
    const QDBusMessage reply =
        session_.call(kScreenSaver, kScreenSaverPath, kScreenSaver, QStringLiteral("GetActive"), {},
                      /*autoStart=*/false);
    if (!answered(reply) ||
        reply.arguments().constFirst().metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return reply.arguments().constFirst().toBool();
}

// A logind answer wins even when it says unlocked. The screen saver is asked only when there is no
// session or no readable hint, and its silence also counts as unlocked.
bool LinuxScreenLock::locked() {
    if (auto session = sessionPath())
        if (auto hint = lockedHint(*session)) return *hint;
    return screenSaverActive().value_or(false);
}

std::unique_ptr<ScreenLock::Subscription>
LinuxScreenLock::follow(std::function<void(bool locked)> onChange) {
    // Without an application object there is no main thread to deliver notices in, so nothing is
    // followed.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;

    // Builds one subscription: a heap listener, moved to the application thread and connected to
    // the given signal. On any failure it disposes of the listener and returns null.
    const auto listen = [&](QDBusConnection bus, const QString& service, const QString& path,
                            const QString& interface, const QString& name,
                            const char* slot) -> std::unique_ptr<Subscription> {
        if (!bus.isConnected()) return nullptr;
        // Notices are handed over in the main thread, whichever thread subscribes.
        auto* listener = new ScreenLockListener(onChange);
        // A listener created on another thread is moved so that its slots run in the application
        // thread.
        if (listener->thread() != app->thread()) listener->moveToThread(app->thread());
        if (!bus.connect(service, path, interface, name, listener, slot)) {
            // deleteLater rather than delete, because the listener now belongs to the application
            // thread, which may not be this one.
            listener->deleteLater();
            return nullptr;
        }
        // From here on the subscription owns the listener.
        return std::make_unique<ListenerSubscription>(listener);
    };

    // An optional<bool> tests true whenever it holds a value, so a readable hint of false
    // (unlocked) still chooses logind. Only whether the hint could be read matters here, not its
    // value.
    if (auto session = sessionPath(); session && lockedHint(*session))
        return listen(system_.connection(), kLogind, *session, kProperties,
                      QStringLiteral("PropertiesChanged"),
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // As above, a GetActive answer of false still counts as an answer and selects the screen saver
    // signal.
    if (screenSaverActive())
        return listen(session_.connection(), kScreenSaver, kScreenSaverPath, kScreenSaver,
                      QStringLiteral("ActiveChanged"), SLOT(activeChanged(bool)));
    // Neither source answers, so there is nothing to follow and the caller gets null.
    return nullptr;
}

} // namespace platform
