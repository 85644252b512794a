/*
 * Tests LinuxPowerSources against a fake sysfs tree from SysfsTree and against a private D-Bus.
 * descriptions() turns the tree's entries into maps keyed by PowerSourceKey. notifyChanges()
 * registers a callback for UPower property changes.
 */
#include "platform/linux/LinuxPowerSources.h"

#include "support/ChildProcess.h"
#include "support/SysfsTree.h"

#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using platform::LinuxPowerSources;
namespace Key = platform::PowerSourceKey;

namespace {

// A key that is absent gives an invalid QVariant, which equals no expected value, so a missing key
// fails the comparison instead of passing silently.
QVariant key(const QVariantMap& d, const char* k) {
    return d.value(QString::fromLatin1(k));
}

} // namespace

TEST(LinuxPowerSources, LaptopOnBatteryWithAPeripheralAndAnUnpluggedCharger) {
    SysfsTree sys;
    sys.entry("AC", {{"type", "Mains"}, {"online", "0"}});
    sys.entry("BAT0", {{"type", "Battery"},
                       {"scope", "System"},
                       {"capacity", "57"},
                       {"status", "Discharging"},
                       {"energy_now", "30000000"},
                       {"energy_full", "50000000"},
                       {"power_now", "15000000"}});
    // A mouse's battery is not the machine's.
    sys.entry("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}});

    auto sources = LinuxPowerSources(sys.root()).descriptions();
    ASSERT_TRUE(sources);
    // Only BAT0 is listed: the Mains supply and the Device-scoped battery are left out.
    ASSERT_EQ(sources->size(), 1u);
    const QVariantMap& d = sources->front();
    EXPECT_EQ(key(d, Key::type), QStringLiteral("InternalBattery"));
    EXPECT_EQ(key(d, Key::currentCapacity), QVariant(qint64(57)));
    // The AC supply is offline, so the state is battery power even though a supply exists.
    EXPECT_EQ(key(d, Key::powerSourceState), QStringLiteral("Battery Power"));
    EXPECT_EQ(key(d, Key::isCharging), QVariant(false));
    // 30000000 energy left at a 15000000 draw is 2 hours, expected as 120.
    EXPECT_EQ(key(d, Key::timeToEmpty), QVariant(qint64(120)));
    // Time to full is -1 while discharging.
    EXPECT_EQ(key(d, Key::timeToFullCharge), QVariant(qint64(-1)));
}

TEST(LinuxPowerSources, ChargingFromUsbWorksOutTimeFromChargeAndCurrent) {
    SysfsTree sys;
    sys.entry("ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}});
    // Some drivers give the current a sign; the rate is its size.
    sys.entry("BAT1", {{"type", "Battery"},
                       {"capacity", "50"},
                       {"status", "Charging"},
                       {"charge_now", "2000000"},
                       {"charge_full", "4000000"},
                       {"current_now", "-1000000"}});

    auto sources = LinuxPowerSources(sys.root()).descriptions();
    ASSERT_TRUE(sources);
    ASSERT_EQ(sources->size(), 1u);
    const QVariantMap& d = sources->front();
    // An online USB supply counts as AC power just as Mains would.
    EXPECT_EQ(key(d, Key::powerSourceState), QStringLiteral("AC Power"));
    EXPECT_EQ(key(d, Key::isCharging), QVariant(true));
    // (4000000 - 2000000) charge still to fill at a rate of 1000000 is 2 hours, expected as 120;
    // the minus sign on current_now is dropped.
    EXPECT_EQ(key(d, Key::timeToFullCharge), QVariant(qint64(120)));
    EXPECT_EQ(key(d, Key::timeToEmpty), QVariant(qint64(-1)));
}

TEST(LinuxPowerSources, MissingOrOddAttributesLeaveKeysOutOrUnknown) {
    SysfsTree sys;
    sys.entry("BAT0", {{"type", "Battery"},
                       {"capacity", "lots"},
                       {"status", "Discharging"},
                       {"energy_now", "30000000"},
                       {"power_now", "0"}});
    sys.entry("BAT9", {}); // no type: not a power source we can name
    // This Mains supply is online but Device-scoped, so the state below is still battery power.
    sys.entry("AC", {{"type", "Mains"}, {"scope", "Device"}, {"online", "1"}});

    auto sources = LinuxPowerSources(sys.root()).descriptions();
    ASSERT_TRUE(sources);
    ASSERT_EQ(sources->size(), 1u);
    const QVariantMap& d = sources->front();
    // "lots" is not a number, so the capacity key is left out rather than set to zero.
    EXPECT_FALSE(d.contains(Key::currentCapacity));
    EXPECT_EQ(key(d, Key::powerSourceState), QStringLiteral("Battery Power"));
    EXPECT_EQ(key(d, Key::timeToEmpty), QVariant(qint64(-1))); // no rate: not known

    // With status gone, isCharging is left out instead of being guessed from other attributes.
    sys.remove("BAT0", "status");
    auto again = LinuxPowerSources(sys.root()).descriptions();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->front().contains(Key::isCharging));

    SysfsTree none;
    none.removeRoot();
    // A missing root gives no result at all, which is distinct from the empty list an empty tree
    // gives.
    EXPECT_FALSE(LinuxPowerSources(none.root()).descriptions());
    SysfsTree empty;
    auto nothing = LinuxPowerSources(empty.root()).descriptions();
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
}

// UPower's change signals reach the listener, from any of its object paths, until the
// listener's owner goes away; without UPower on the bus there are no notices.
TEST(LinuxPowerSources, HearsUPowerPropertyChangesOnAPrivateBus) {
    const QString daemon = QStringLiteral("/usr/bin/dbus-daemon");
    // The private bus needs a real dbus-daemon; without one the test is skipped rather than
    // failed.
    if (!QFileInfo(daemon).isExecutable()) GTEST_SKIP() << "no dbus-daemon";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.path() + "/bus";
    const QString address = "unix:path=" + socket;
    ChildProcess bus(daemon, {"--session", "--nofork", "--nopidfile", "--address=" + address});
    ASSERT_TRUE(bus.started());
    QElapsedTimer waited;
    waited.start();
    // The daemon creates its socket asynchronously, so this polls for up to 10 seconds before
    // connecting.
    while (!QFileInfo::exists(socket) && waited.elapsed() < 10'000)
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(socket));

    SysfsTree sys;
    // The second argument points the listener at the private bus instead of the system bus.
    LinuxPowerSources sources(sys.root(), address);
    QObject owner;
    int heard = 0;
    EXPECT_FALSE(sources.notifyChanges(&owner, [&] { ++heard; })); // UPower is not there yet

    QDBusConnection service = QDBusConnection::connectToBus(address, "upower-stand-in");
    ASSERT_TRUE(service.isConnected());
    // Claiming the UPower name on the bus is what lets the next notifyChanges succeed.
    ASSERT_TRUE(service.interface()->registerService("org.freedesktop.UPower").isValid());
    ASSERT_TRUE(sources.notifyChanges(&owner, [&] { ++heard; }));

    // Sends the PropertiesChanged signal that UPower would emit for a device, from the given
    // object path.
    auto announce = [&](const QString& path) {
        QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.DBus.Properties",
                                                         "PropertiesChanged");
        signal << QString("org.freedesktop.UPower.Device") << QVariantMap{{"Percentage", 42.0}}
               << QStringList{};
        service.send(signal);
    };
    // Signals arrive through the event loop, so this pumps events until the count is reached or 10
    // seconds pass.
    auto waitFor = [&](int count) {
        QElapsedTimer t;
        t.start();
        while (heard < count && t.elapsed() < 10'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return heard >= count;
    };

    announce("/org/freedesktop/UPower/devices/battery_BAT0");
    EXPECT_TRUE(waitFor(1));
    auto gone = std::make_unique<QObject>();
    int heardByGone = 0;
    ASSERT_TRUE(sources.notifyChanges(gone.get(), [&] { ++heardByGone; }));
    // Destroying the owner before the next signal shows its callback is not called afterwards.
    gone.reset();
    // The UPower root object, not a device path, must also be heard.
    announce("/org/freedesktop/UPower");
    EXPECT_TRUE(waitFor(2));
    EXPECT_EQ(heardByGone, 0);
    QDBusConnection::disconnectFromBus("upower-stand-in");
}
