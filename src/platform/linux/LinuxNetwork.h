#pragma once
#include "platform/linux/DBusLink.h"
#include "platform/Network.h"

namespace platform {

// The default route from the kernel's IPv4 routing table (<proc>/net/route: the up route to
// 0.0.0.0/0 with the lowest metric), Wi-Fi from the interface's wireless folder in
// <sys>/class/net, and the Wi-Fi network's name from NetworkManager on the system bus (the SSID
// of the device's active access point).
class LinuxNetwork : public Network {
public:
    // Roots of the proc and sys file systems; an empty address means the system bus.
    explicit LinuxNetwork(QString procRoot = QStringLiteral("/proc"),
                          QString sysRoot = QStringLiteral("/sys"), QString systemBusAddress = {});

    std::optional<QString> defaultRouteInterface() override;
    bool isWireless(const QString& interface) override;
    std::optional<QString> wirelessNetworkName(const QString& interface) override;

    // The default route's interface in the text of a routing table.
    static std::optional<QString> defaultRoute(const QByteArray& table);

private:
    QString procRoot_;
    QString sysRoot_;
    DBusLink system_;
};

} // namespace platform
