#include "platform/linux/LinuxLocalNotifications.h"

#include "platform/Bundle.h"

#include <QVariantMap>

namespace platform {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

LinuxLocalNotifications::LinuxLocalNotifications(QString sessionBusAddress)
    : bus_(QDBusConnection::SessionBus, std::move(sessionBusAddress)) {}

std::optional<QStringList> LinuxLocalNotifications::capabilities() {
    {
        std::lock_guard lock(mutex_);
        if (capabilities_) return capabilities_;
    }
    const QDBusMessage reply =
        bus_.call(kService, kPath, kService, QStringLiteral("GetCapabilities"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant value = reply.arguments().constFirst();
    if (value.typeId() != QMetaType::QStringList) return std::nullopt;
    std::lock_guard lock(mutex_);
    capabilities_ = value.toStringList();
    return capabilities_;
}

bool LinuxLocalNotifications::available() {
    return capabilities().has_value();
}

// Desktop notification servers ask for no permission.
void LinuxLocalNotifications::requestAuthorization() {}

void LinuxLocalNotifications::post(const QString& title, const QString& body) {
    const auto caps = capabilities();
    if (!caps) return;
    const QString shownBody =
        caps->contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
    bus_.callNoWait(kService, kPath, kService, QStringLiteral("Notify"),
                    {Bundle::displayName(), quint32(0), QString(), title, shownBody, QStringList(),
                     QVariantMap(), qint32(-1)});
}

} // namespace platform
