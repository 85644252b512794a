/*
 * Tests how NetworkInfo names the current network through a FakeNetwork that each test installs in
 * place of the platform network. The fake's default route, the wireless flag of each interface and
 * the reported Wi-Fi name decide the label that probe() should return. The tests also check that
 * current() changes only when a refresh pass runs, that repeated start() calls run a single loop,
 * that stop() clears the name, and that nothing starts while Runtime::inert is set. TearDown stops
 * the loop before it uninstalls the fake.
 */
#include "machine/NetworkInfo.h"
#include "platform/fake/FakeNetwork.h"
#include "platform/Runtime.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using platform::FakeNetwork;

namespace {

class NetworkInfoTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Network::install(&fake); }
    void TearDown() override {
        NetworkInfo::stop();
        platform::Network::install(nullptr);
    }
    FakeNetwork fake;
};

} // namespace

TEST_F(NetworkInfoTest, ProbeNamesTheNetwork) {
    struct Case {
        const char* what;
        std::optional<QString> route;
        bool wireless;
        std::optional<QString> name;
        std::optional<QString> expected;
    } cases[] = {
        {"no default route", std::nullopt, true, QStringLiteral("Home"), std::nullopt},
        {"a cable", QStringLiteral("enp3s0"), false, QStringLiteral("Home"),
         QStringLiteral("ethernet")},
        {"Wi-Fi with its name", QStringLiteral("wlan0"), true, QStringLiteral("Home"),
         QStringLiteral("Home")},
        {"Wi-Fi whose name nobody tells", QStringLiteral("wlan0"), true, std::nullopt,
         QStringLiteral("wifi")},
        {"an empty name", QStringLiteral("wlan0"), true, QString(), QStringLiteral("wifi")},
        {"a withheld name", QStringLiteral("wlan0"), true, QStringLiteral("<redacted>"),
         QStringLiteral("wifi")},
    };
    for (const auto& c : cases) {
        fake.setDefaultRoute(c.route);
        // Both interfaces get the case's wireless flag, so the flag holds whichever interface
        // carries the route.
        fake.setWireless(QStringLiteral("wlan0"), c.wireless);
        fake.setWireless(QStringLiteral("enp3s0"), c.wireless);
        fake.setNetworkName(c.name);
        // No route gives no name, a wired route gives "ethernet", and a missing, empty or
        // "<redacted>" Wi-Fi name falls back to "wifi".
        EXPECT_EQ(NetworkInfo::probe(), c.expected) << c.what;
    }
}

TEST_F(NetworkInfoTest, ALostRouteClearsTheNameAtTheNextPass) {
    fake.setDefaultRoute(QStringLiteral("wlan0"));
    fake.setWireless(QStringLiteral("wlan0"), true);
    fake.setNetworkName(QStringLiteral("Home"));
    EXPECT_FALSE(NetworkInfo::current()); // before any pass
    NetworkInfo::refresh();
    EXPECT_EQ(NetworkInfo::current(), QStringLiteral("Home"));
    fake.setDefaultRoute(std::nullopt);
    // current() keeps the result of the last pass and does not follow the fake's live state.
    EXPECT_EQ(NetworkInfo::current(), QStringLiteral("Home")); // until the next pass
    NetworkInfo::refresh();
    EXPECT_FALSE(NetworkInfo::current());
}

TEST_F(NetworkInfoTest, OneLoopHowEverOftenStarted) {
    fake.setDefaultRoute(QStringLiteral("enp3s0"));
    NetworkInfo::start();
    NetworkInfo::start();
    ASSERT_TRUE(waitUntil([] { return NetworkInfo::current() == QStringLiteral("ethernet"); }));
    QThread::msleep(50);
    // One probe after 50 ms shows that the second start() did not add a loop.
    EXPECT_EQ(fake.probes(), 1); // the next pass comes a minute later
    NetworkInfo::stop();
    EXPECT_FALSE(NetworkInfo::current());

    Runtime::inert = true;
    NetworkInfo::start();
    Runtime::inert = false;
    QThread::msleep(50);
    // The count stays at 1, so the start() made while inert ran no probe.
    EXPECT_EQ(fake.probes(), 1);
}
