/*
 * Sends desktop notifications over the session bus and keeps the server's capabilities in a
 * `Known` record shared with pending answers. `capabilities()` asks once with a blocking call,
 * while `probe()` asks without blocking. `watchService()` clears the record and raises its
 * generation when the service changes hands. Every answer carries the generation read before it
 * was asked and is stored only if that still matches, so a reply from a replaced server is never
 * cached. `post()` only reads the record and never asks the server.
 */
#include "platform/linux/LinuxLocalNotifications.h"

#include "platform/Bundle.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace platform {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The same request `capabilities()` makes through `bus_.call`, built as a message so `probe()` can
// send it with `asyncCall`.
QDBusMessage capabilitiesCall() {
    return QDBusMessage::createMethodCall(kService, kPath, kService,
                                          QStringLiteral("GetCapabilities"));
}

// An error reply, a reply without arguments or one whose first argument is not a string list all
// come out absent, so callers treat them alike as no answer.
std::optional<QStringList> capabilitiesOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant value = reply.arguments().constFirst();
    if (value.typeId() != QMetaType::QStringList) return std::nullopt;
    return value.toStringList();
}
} // namespace

LinuxLocalNotifications::LinuxLocalNotifications(QString sessionBusAddress)
    : bus_(QDBusConnection::SessionBus, std::move(sessionBusAddress)) {}

std::optional<QStringList> LinuxLocalNotifications::capabilities() {
    quint64 generation = 0;
    {
        std::lock_guard lock(known_->mutex);
        if (known_->capabilities) return known_->capabilities;
        // The lock is not held during the blocking call below; the generation read here tells
        // whether the service changed meanwhile.
        generation = known_->generation;
    }
    const auto caps = capabilitiesOf(
        bus_.call(kService, kPath, kService, QStringLiteral("GetCapabilities"), {}));
    if (!caps) return std::nullopt;
    std::lock_guard lock(known_->mutex);
    // For example, with generation 3 read above, an owner change during the call makes it 4, so
    // the list is returned to this caller but not cached.
    if (known_->generation == generation) known_->capabilities = caps;
    return caps;
}

bool LinuxLocalNotifications::available() {
    return capabilities().has_value();
}

void LinuxLocalNotifications::probe(std::function<void(bool available)> answer) {
    QDBusConnection connection = bus_.connection();
    if (!connection.isConnected()) {
        answer(false);
        return;
    }
    quint64 generation = 0;
    {
        std::lock_guard lock(known_->mutex);
        generation = known_->generation;
    }
    auto* watcher = new QDBusPendingCallWatcher(
        connection.asyncCall(capabilitiesCall(), DBusLink::kCallTimeoutMs));
    // `known_` is captured by shared pointer so the record outlives this object while a reply is
    // pending; the watcher is also the context, so the handler goes with it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [known = known_, generation, answer = std::move(answer)](
                         QDBusPendingCallWatcher* call) {
                         // The watcher is the sender of the running signal, so it is only
                         // scheduled for deletion, not deleted here.
                         call->deleteLater();
                         const auto caps = capabilitiesOf(call->reply());
                         if (caps) {
                             std::lock_guard lock(known->mutex);
                             if (known->generation == generation) known->capabilities = caps;
                         }
                         answer(caps.has_value());
                     });
}

std::unique_ptr<QObject> LinuxLocalNotifications::watchService(std::function<void()> changed) {
    QDBusConnection connection = bus_.connection();
    if (!connection.isConnected()) return nullptr;
    auto watcher = std::make_unique<QDBusServiceWatcher>(
        kService, connection, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, watcher.get(),
                     [known = known_, changed = std::move(changed)] {
                         {
                             // Another server (or none): what the old one said no longer holds.
                             std::lock_guard lock(known->mutex);
                             known->capabilities.reset();
                             ++known->generation;
                         }
                         changed();
                     });
    // The caller owns the watcher; destroying it stops the watch and its resets of the record.
    return watcher;
}

// Desktop notification servers ask for no permission.
void LinuxLocalNotifications::requestAuthorization() {}

void LinuxLocalNotifications::post(const QString& title, const QString& body) {
    std::optional<QStringList> caps;
    {
        std::lock_guard lock(known_->mutex);
        caps = known_->capabilities;
    }
    // Not known right now (the server just changed): the body is escaped, which is harmless
    // for a server that shows plain text and safe for one that reads markup.
    const bool markup = !caps || caps->contains(QStringLiteral("body-markup"));
    const QString shownBody = markup ? body.toHtmlEscaped() : body;
    // The arguments are the application name, 0 to replace no earlier notification, no icon, the
    // summary, the body, no actions, no hints and -1 for the server's default timeout; no reply is
    // awaited.
    bus_.callNoWait(kService, kPath, kService, QStringLiteral("Notify"),
                    {Bundle::displayName(), quint32(0), QString(), title, shownBody, QStringList(),
                     QVariantMap(), qint32(-1)});
}

} // namespace platform
