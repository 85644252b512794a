/*
 * Finds the network the machine uses now, in three independent steps: the default-route interface
 * from the kernel's IPv4 routing table under the proc root, whether that interface is Wi-Fi from
 * its folder under the sys root, and the Wi-Fi name through a chain of NetworkManager calls on the
 * system bus. The only state is the two roots and the bus link fixed at construction. Every
 * failure becomes an absent value or false, never an error.
 */
#include "platform/linux/LinuxNetwork.h"

#include <limits>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

const QString kNM = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNMPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr quint32 kRouteUp = 0x0001;
// The routing table is read up to 1 MiB.
constexpr qint64 kMaxTableBytes = 1 << 20;

// An interface name as the kernel allows it; anything else could lead a path astray.
bool plausibleInterface(const QString& name) {
    // Kernel interface names hold at most 15 characters; "/", "." and ".." would let the name step
    // outside the class/net folder.
    return !name.isEmpty() && name.size() < 16 && !name.contains(QLatin1Char('/')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QVariant propertyValue(const QDBusMessage& reply) {
    // Properties.Get wraps its value in a D-Bus variant, which is unwrapped here; an error reply
    // gives an invalid QVariant, which the type checks after this reject.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QVariant outer = reply.arguments().constFirst();
    if (outer.metaType() == QMetaType::fromType<QDBusVariant>())
        return outer.value<QDBusVariant>().variant();
    return outer;
}

std::optional<QString> objectPath(const QVariant& v) {
    if (v.metaType() != QMetaType::fromType<QDBusObjectPath>()) return std::nullopt;
    const QString path = v.value<QDBusObjectPath>().path();
    // NetworkManager answers "/" when there is no such object, for example no active access point.
    if (path.isEmpty() || path == QLatin1String("/")) return std::nullopt;
    return path;
}

} // namespace

LinuxNetwork::LinuxNetwork(QString procRoot, QString sysRoot, QString systemBusAddress)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)),
      system_(QDBusConnection::SystemBus, std::move(systemBusAddress)) {}

std::optional<QString> LinuxNetwork::defaultRoute(const QByteArray& table) {
    std::optional<QString> best;
    qint64 bestMetric = std::numeric_limits<qint64>::max();
    const QList<QByteArray> lines = table.split('\n');
    // The first line names the columns: Iface Destination Gateway Flags RefCnt Use Metric Mask.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // simplified() turns tabs and runs of spaces into single spaces; a blank or short line has
        // fewer than 8 fields and is skipped.
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8) continue;
        bool okFlags = false, okMetric = false;
        // The Flags column is hexadecimal and the Metric column decimal.
        const quint32 flags = f[3].toUInt(&okFlags, 16);
        const qint64 metric = f[6].toLongLong(&okMetric);
        if (!okFlags || !okMetric || !(flags & kRouteUp)) continue;
        if (f[1] != "00000000" || f[7] != "00000000") continue;
        const QString name = QString::fromUtf8(f[0]);
        if (!plausibleInterface(name)) continue;
        // Only a strictly lower metric replaces the current one, so on a tie the earlier line
        // wins; eth0 at 100 and wlan0 at 600 give eth0.
        if (metric < bestMetric) {
            best = name;
            bestMetric = metric;
        }
    }
    return best;
}

std::optional<QString> LinuxNetwork::defaultRouteInterface() {
    QFile f(procRoot_ + QStringLiteral("/net/route"));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray table = f.read(kMaxTableBytes);
    // A read error gives no answer rather than a guess from part of the table.
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return defaultRoute(table);
}

bool LinuxNetwork::isWireless(const QString& interface) {
    if (!plausibleInterface(interface)) return false;
    const QString folder = sysRoot_ + QStringLiteral("/class/net/") + interface;
    // "wireless" comes with the wireless extensions, "phy80211" with every cfg80211 driver.
    return QFileInfo(folder + QStringLiteral("/wireless")).isDir() ||
           QFileInfo::exists(folder + QStringLiteral("/phy80211"));
}

std::optional<QString> LinuxNetwork::wirelessNetworkName(const QString& interface) {
    if (!plausibleInterface(interface)) return std::nullopt;
    // Each of the three calls depends on the answer to the one before; any failed step ends with
    // no name.
    const QDBusMessage device =
        system_.call(kNM, kNMPath, kNM, QStringLiteral("GetDeviceByIpIface"), {interface});
    if (device.type() != QDBusMessage::ReplyMessage || device.arguments().isEmpty())
        return std::nullopt;
    const auto devicePath = objectPath(device.arguments().constFirst());
    if (!devicePath) return std::nullopt;
    const auto accessPoint =
        objectPath(propertyValue(system_.call(kNM, *devicePath, kProperties, QStringLiteral("Get"),
                                              {kWireless, QStringLiteral("ActiveAccessPoint")})));
    if (!accessPoint) return std::nullopt;
    const QVariant ssid =
        propertyValue(system_.call(kNM, *accessPoint, kProperties, QStringLiteral("Get"),
                                   {kAccessPoint, QStringLiteral("Ssid")}));
    // The Ssid property is a byte array; any other type is refused.
    if (ssid.metaType() != QMetaType::fromType<QByteArray>()) return std::nullopt;
    // An SSID is up to 32 bytes with no fixed encoding; almost every network uses UTF-8.
    return QString::fromUtf8(ssid.toByteArray().left(32));
}

} // namespace platform
