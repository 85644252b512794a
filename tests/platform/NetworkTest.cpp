#include "platform/linux/LinuxNetwork.h"

#include "support/DesktopServices.h"
#include "support/PrivateBus.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::LinuxNetwork;

namespace {

// The header as the kernel prints it, irregular spacing and the double tab before MTU included.
const QByteArray kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// One row with a fixed gateway and zeros in the unused columns. dest and mask are hex addresses,
// flags the hex flag word, where 0001 means up and 0002 gateway.
QByteArray route(const char* iface, const char* dest, const char* flags, int metric,
                 const char* mask) {
    return QByteArray(iface) + '\t' + dest + "\t0101A8C0\t" + flags + "\t0\t0\t" +
           QByteArray::number(metric) + '\t' + mask + "\t0\t0\t0\n";
}

// Creates the parent folders first, since the fixture roots start out empty.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

// A default route has destination and mask 00000000 and flags that include up. Among several, the
// lowest metric wins, so 100 beats 600. An interface name that could climb out of a path is
// refused even as the only default route.
TEST(LinuxNetwork, TheDefaultRouteWithTheLowestMetric) {
    struct Case {
        const char* what;
        QByteArray table;
        std::optional<QString> expected;
    } cases[] = {
        {"one default route",
         kHeader + route("enp3s0", "0000A8C0", "0001", 100, "00FFFFFF") +
             route("enp3s0", "00000000", "0003", 100, "00000000"),
         QStringLiteral("enp3s0")},
        {"Wi-Fi and a cable: the lower metric carries the traffic",
         kHeader + route("wlp2s0", "00000000", "0003", 600, "00000000") +
             route("enp3s0", "00000000", "0003", 100, "00000000"),
         QStringLiteral("enp3s0")},
        {"a route that is down does not count",
         kHeader + route("enp3s0", "00000000", "0002", 100, "00000000") +
             route("wlp2s0", "00000000", "0003", 600, "00000000"),
         QStringLiteral("wlp2s0")},
        {"no default route", kHeader + route("enp3s0", "0000A8C0", "0001", 100, "00FFFFFF"),
         std::nullopt},
        {"the header alone", kHeader, std::nullopt},
        {"garbage", "nothing\tto see\n\n\t\n", std::nullopt},
        {"a name that would lead a path astray",
         kHeader + route("../x", "00000000", "0003", 0, "00000000"), std::nullopt},
    };
    // defaultRoute works on the text alone and gives nullopt when no row qualifies.
    for (const auto& c : cases)
        EXPECT_EQ(LinuxNetwork::defaultRoute(c.table), c.expected) << c.what;
}

TEST(LinuxNetwork, RouteAndWirelessFromFixtureRoots) {
    QTemporaryDir dir;
    const QString proc = dir.path() + "/proc", sys = dir.path() + "/sys";
    // The bus address names a socket that does not exist, so every D-Bus query fails.
    LinuxNetwork network(proc, sys, QStringLiteral("unix:path=") + dir.path() + "/no-bus");
    // Nothing exists under the proc root yet, so there is no route table to read.
    EXPECT_FALSE(network.defaultRouteInterface()); // no table at all

    write(proc + "/net/route", kHeader + route("wlan0", "00000000", "0003", 600, "00000000"));
    EXPECT_EQ(network.defaultRouteInterface(), QStringLiteral("wlan0"));

    // Either a wireless subfolder or a phy80211 entry marks an interface as wireless. eth0 has
    // neither, and an interface with no folder is not wireless.
    QDir().mkpath(sys + "/class/net/eth0");
    QDir().mkpath(sys + "/class/net/wlan0/wireless");
    QDir().mkpath(sys + "/class/net/wlan1");
    write(sys + "/class/net/wlan1/phy80211", "");
    EXPECT_FALSE(network.isWireless("eth0"));
    EXPECT_TRUE(network.isWireless("wlan0"));
    EXPECT_TRUE(network.isWireless("wlan1"));
    EXPECT_FALSE(network.isWireless("missing"));
    // With no bus to reach, the network name stays unknown.
    EXPECT_FALSE(network.wirelessNetworkName("wlan0")); // no bus to ask
}

TEST(LinuxNetwork, NetworkNameFromNetworkManager) {
    PrivateBus system;
    if (!system.running()) GTEST_SKIP() << "no private D-Bus daemon";
    DesktopServices::Options options;
    options.logind = false;
    options.networkManager = true;
    options.wifiSSID = QByteArray("Café 5G");
    auto services = std::make_unique<DesktopServices>(QString(), system.address(), options);
    ASSERT_TRUE(services->ready());
    // Nonexistent proc and sys roots show that the name comes from the bus alone.
    LinuxNetwork network("/nonexistent", "/nonexistent", system.address());
    EXPECT_EQ(network.wirelessNetworkName("wlan0"), QStringLiteral("Café 5G"));
    EXPECT_FALSE(network.wirelessNetworkName("wlan9")); // a device NetworkManager does not know

    options.wifiSSID.reset(); // joined to no network
    services.reset();
    services = std::make_unique<DesktopServices>(QString(), system.address(), options);
    ASSERT_TRUE(services->ready());
    EXPECT_FALSE(network.wirelessNetworkName("wlan0"));
}
