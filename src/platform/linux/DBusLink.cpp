#include "platform/linux/DBusLink.h"

#include <atomic>
#include <QCoreApplication>
#include <QDBusPendingCall>

namespace platform {
namespace {
std::atomic<int> linkCounter{0};
}

DBusLink::DBusLink(QDBusConnection::BusType type, QString address)
    : type_(type), address_(std::move(address)),
      name_(QStringLiteral("tolvenor-link-%1").arg(++linkCounter)) {}

DBusLink::~DBusLink() {
    // Past the application's end (a process-wide backend going away at exit) the bus machinery
    // is gone too, and the connection ends with the process anyway.
    if (QCoreApplication::instance()) QDBusConnection::disconnectFromBus(name_);
}

QDBusConnection DBusLink::connection() {
    std::lock_guard lock(mutex_);
    QDBusConnection existing(name_);
    if (existing.isConnected()) return existing;
    // A failed or dropped connection stays registered under its name; drop it so that the
    // next attempt really connects again.
    QDBusConnection::disconnectFromBus(name_);
    return address_.isEmpty() ? QDBusConnection::connectToBus(type_, name_)
                              : QDBusConnection::connectToBus(address_, name_);
}

QDBusMessage DBusLink::call(const QString& service, const QString& path, const QString& interface,
                            const QString& method, const QVariantList& args, bool autoStart) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    message.setAutoStartService(autoStart);
    QDBusConnection bus = connection();
    if (!bus.isConnected())
        return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("no bus"));
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

void DBusLink::callNoWait(const QString& service, const QString& path, const QString& interface,
                          const QString& method, const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    QDBusConnection bus = connection();
    if (bus.isConnected()) bus.asyncCall(message, kCallTimeoutMs);
}

} // namespace platform
