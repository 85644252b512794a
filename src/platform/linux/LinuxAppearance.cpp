#include "platform/linux/LinuxAppearance.h"

#include <QDBusVariant>

namespace platform {

LinuxAppearance::LinuxAppearance(QString sessionBusAddress)
    : bus_(QDBusConnection::SessionBus, std::move(sessionBusAddress)) {}

std::optional<bool> LinuxAppearance::prefersDark() {
    const QDBusMessage reply =
        bus_.call(QStringLiteral("org.freedesktop.portal.Desktop"),
                  QStringLiteral("/org/freedesktop/portal/desktop"),
                  QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"),
                  {QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return fromPortalValue(reply.arguments().constFirst());
}

std::optional<bool> LinuxAppearance::fromPortalValue(const QVariant& value) {
    // "Read" wraps the setting in a second variant; unwrap a few levels, never forever.
    QVariant v = value;
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    if (v.typeId() != QMetaType::UInt) return std::nullopt;
    switch (v.toUInt()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace platform
