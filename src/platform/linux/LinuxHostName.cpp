/*
 * Gives the machine's display name: the pretty hostname from the hostname service on the system
 * bus when it is set, else the kernel's host name. The DBusLink is held through a shared pointer
 * that the pretty_ callback also keeps. prettyName asks the bus directly on each call, while
 * localizedName goes through pretty_.
 */
#include "platform/linux/LinuxHostName.h"

#include <QDBusVariant>
#include <QSysInfo>

namespace platform {
namespace {

std::optional<QString> readPrettyName(DBusLink& system) {
    // hostnamed is started on demand by the bus and leaves again when idle.
    const QDBusMessage reply = system.call(
        QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("PrettyHostname")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The property comes wrapped in a D-Bus variant; a non-string value, or one of only
    // whitespace, counts as unset.
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const QString name = value.toString().trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

} // namespace

LinuxHostName::LinuxHostName(QString systemBusAddress, KernelName kernelName)
    : system_(std::make_shared<DBusLink>(QDBusConnection::SystemBus, std::move(systemBusAddress))),
      kernelName_(std::move(kernelName)),
      pretty_([system = system_] { return readPrettyName(*system); }) {
    // An empty kernel-name callback is replaced by Qt's machine host name.
    if (!kernelName_) kernelName_ = [] { return QSysInfo::machineHostName(); };
}

std::optional<QString> LinuxHostName::prettyName() {
    return readPrettyName(*system_);
}

std::optional<QString> LinuxHostName::localizedName() {
    if (auto pretty = pretty_.get()) return pretty;
    // A host name of only whitespace gives nullopt.
    const QString kernel = kernelName_().trimmed();
    if (kernel.isEmpty()) return std::nullopt;
    return kernel;
}

} // namespace platform
