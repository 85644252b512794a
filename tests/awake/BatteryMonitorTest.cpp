#include "awake/BatteryMonitor.h"

#include "MonitorRig.h"
#include "platform/fake/FakePowerSources.h"
#include "platform/linux/LinuxPowerSources.h"
#include "platform/Runtime.h"
#include "support/SysfsTree.h"

#include <gtest/gtest.h>

using platform::FakePowerSources;

namespace {

// The monitor reads a fake sysfs tree through the real Linux reader; the test announces each
// change the way UPower would.
class BatteryMonitorTest : public ::testing::Test {
protected:
    BatteryMonitorTest() {
        platform::PowerSources::install(&sources);
        battery(57, "Discharging");
        charger(false);
        refresh();
    }
    ~BatteryMonitorTest() override { platform::PowerSources::install(nullptr); }

    void battery(int percent, const QByteArray& status) {
        sys.entry("BAT0", {{"type", "Battery"},
                           {"capacity", QByteArray::number(percent)},
                           {"status", status},
                           {"energy_now", "30000000"},
                           {"energy_full", "50000000"},
                           {"power_now", "15000000"}});
    }
    void charger(bool online) {
        sys.entry("AC", {{"type", "Mains"}, {"online", online ? "1" : "0"}});
    }
    // Copies the tree into the facility without telling anyone.
    void refresh() {
        sources.setDescriptions(platform::LinuxPowerSources(sys.root()).descriptions());
    }
    // Copies the tree and announces a power-source change.
    void announce() {
        refresh();
        sources.announceChange();
    }
    std::unique_ptr<BatteryMonitor> started() {
        auto m = std::make_unique<BatteryMonitor>(*rig.engine, *rig.notifier);
        m->start();
        return m;
    }

    MonitorRig rig;
    SysfsTree sys;
    FakePowerSources sources;
};

} // namespace

TEST_F(BatteryMonitorTest, SysfsTreeDrivesTheReadings) {
    BatteryMonitor monitor(*rig.engine, *rig.notifier);
    // Nothing is read before the start.
    EXPECT_FALSE(monitor.hasBattery());
    EXPECT_EQ(monitor.percent(), 100);
    EXPECT_TRUE(monitor.onAC());

    monitor.start();
    EXPECT_TRUE(monitor.hasBattery());
    EXPECT_EQ(monitor.percent(), 57);
    EXPECT_FALSE(monitor.onAC());
    EXPECT_FALSE(monitor.charging());
    EXPECT_EQ(monitor.minutesRemaining(), 120); // 30 Wh at 15 W

    // A reading that finds the same values tells observers nothing (no flicker of the battery).
    int notices = 0;
    for (auto changed : {&BatteryMonitor::hasBatteryChanged, &BatteryMonitor::percentChanged,
                         &BatteryMonitor::onACChanged, &BatteryMonitor::chargingChanged,
                         &BatteryMonitor::minutesRemainingChanged})
        QObject::connect(&monitor, changed, [&] { ++notices; });
    announce();
    EXPECT_EQ(notices, 0);

    battery(60, "Charging");
    charger(true);
    announce();
    EXPECT_EQ(notices, 4); // percent, charger, charging, minutes
    EXPECT_EQ(monitor.percent(), 60);
    EXPECT_TRUE(monitor.onAC());
    EXPECT_TRUE(monitor.charging());
    EXPECT_EQ(monitor.minutesRemaining(), 80); // 20 Wh to full at 15 W

    // Unknown or spent times give no minutes.
    sys.set("BAT0", "power_now", "0");
    announce();
    EXPECT_EQ(monitor.minutesRemaining(), std::nullopt);
    for (qint64 t : {-1, 0}) {
        auto d = FakePowerSources::battery(40, false, false, 90, t);
        sources.setDescriptions(std::vector<QVariantMap>{d});
        sources.announceChange();
        EXPECT_EQ(monitor.minutesRemaining(), std::nullopt) << t;
    }

    // An unreadable capacity reads as full.
    sys.remove("BAT0", "capacity");
    announce();
    EXPECT_EQ(monitor.percent(), 100);
}

TEST_F(BatteryMonitorTest, MistypedDescriptionValuesFallBack) {
    QVariantMap d = FakePowerSources::battery(30, true, true, 45);
    d.insert(platform::PowerSourceKey::currentCapacity, 30.0); // not an integer
    d.insert(platform::PowerSourceKey::powerSourceState, 1);
    d.insert(platform::PowerSourceKey::isCharging, QStringLiteral("yes"));
    sources.setDescriptions(std::vector<QVariantMap>{QVariantMap{}, d});
    auto monitor = started();
    EXPECT_TRUE(monitor->hasBattery());
    EXPECT_EQ(monitor->percent(), 100);
    EXPECT_FALSE(monitor->onAC());
    EXPECT_FALSE(monitor->charging());
    EXPECT_EQ(monitor->minutesRemaining(), std::nullopt); // "Time to Empty" is -1

    // With two internal batteries the last one's values stand.
    sources.setDescriptions(std::vector<QVariantMap>{FakePowerSources::battery(80, true, false),
                                                     FakePowerSources::battery(15, false, false)});
    sources.announceChange();
    EXPECT_EQ(monitor->percent(), 15);
    EXPECT_FALSE(monitor->onAC());
}

TEST_F(BatteryMonitorTest, GuardrailReleasesAHoldOnceWithOneCriticalPing) {
    auto monitor = started();
    rig.engine->startManual(std::nullopt);
    ASSERT_TRUE(rig.engine->isHolding());
    ASSERT_EQ(rig.power.systemHolds(), 1);

    battery(21, "Discharging");
    announce();
    EXPECT_FALSE(rig.engine->guardrailBlocked());
    EXPECT_TRUE(rig.sent.empty());

    battery(20, "Discharging");
    announce();
    EXPECT_TRUE(rig.engine->guardrailBlocked());
    EXPECT_FALSE(rig.engine->isHolding());
    EXPECT_EQ(rig.power.systemHolds(), 0);
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].title, QStringLiteral("Battery guardrail: 20%"));
    EXPECT_EQ(
        rig.sent[0].body,
        QStringLiteral("Released the awake hold. This computer will sleep to save the battery."));
    EXPECT_EQ(rig.sent[0].kind, QStringLiteral("guardrail"));

    battery(19, "Discharging");
    announce();
    announce();
    EXPECT_EQ(rig.sent.size(), 1u); // once per trip

    // Plugging in clears the veto on the change notice, and the hold resumes by itself.
    charger(true);
    announce();
    EXPECT_FALSE(rig.engine->guardrailBlocked());
    EXPECT_TRUE(rig.engine->isHolding());
    EXPECT_EQ(rig.power.systemHolds(), 1);
}

TEST_F(BatteryMonitorTest, TripWhileNothingHoldsIsSilent) {
    battery(10, "Discharging");
    refresh();
    auto monitor = started();
    EXPECT_TRUE(rig.engine->guardrailBlocked());
    EXPECT_TRUE(rig.sent.empty());

    // A hold started while blocking waits silently.
    rig.engine->startManual(std::nullopt);
    announce();
    EXPECT_FALSE(rig.engine->isHolding());
    EXPECT_TRUE(rig.sent.empty());
}

TEST_F(BatteryMonitorTest, AHoldOnlyWishedForIsReleasedSilently) {
    auto monitor = started();
    // The system refuses the hold: the engine wants it, nothing is in force.
    rig.power.systemHoldFails = true;
    rig.engine->startManual(std::nullopt);
    ASSERT_TRUE(rig.engine->isHolding());
    ASSERT_FALSE(rig.engine->holdInForce());

    battery(20, "Discharging");
    announce();
    EXPECT_TRUE(rig.engine->guardrailBlocked());
    EXPECT_TRUE(rig.sent.empty());

    // Granted once plugged in; the next trip lets a hold in force go, and says so once.
    rig.power.systemHoldFails = false;
    charger(true);
    announce();
    ASSERT_TRUE(rig.engine->holdInForce());
    charger(false);
    announce();
    EXPECT_TRUE(rig.engine->guardrailBlocked());
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].kind, QStringLiteral("guardrail"));
}

TEST_F(BatteryMonitorTest, SettingsAreSavedAndReevaluatedOnEverySet) {
    battery(25, "Discharging");
    refresh();
    auto monitor = started();
    EXPECT_FALSE(rig.engine->guardrailBlocked());

    int thresholdSignals = 0;
    QObject::connect(monitor.get(), &BatteryMonitor::thresholdChanged, [&] { ++thresholdSignals; });
    monitor->setThreshold(30);
    EXPECT_TRUE(rig.engine->guardrailBlocked());
    EXPECT_EQ(rig.defaults.intValue("guardrailThreshold"), 30);
    EXPECT_EQ(thresholdSignals, 1);

    monitor->setGuardrailEnabled(false);
    EXPECT_FALSE(rig.engine->guardrailBlocked());
    EXPECT_EQ(rig.defaults.boolValue("guardrailEnabled"), false);

    // An equal value emits nothing but is still saved and evaluated.
    rig.defaults.remove("guardrailThreshold");
    monitor->setGuardrailEnabled(true);
    rig.engine->setGuardrailBlocked(false);
    monitor->setThreshold(30);
    EXPECT_EQ(thresholdSignals, 1);
    EXPECT_EQ(rig.defaults.intValue("guardrailThreshold"), 30);
    EXPECT_TRUE(rig.engine->guardrailBlocked());
}

TEST_F(BatteryMonitorTest, SettingsReadBackAndWrongTypesReadAsAbsent) {
    rig.defaults.set("guardrailEnabled", false);
    rig.defaults.set("guardrailThreshold", 35);
    BatteryMonitor saved(*rig.engine, *rig.notifier);
    EXPECT_FALSE(saved.guardrailEnabled());
    EXPECT_EQ(saved.threshold(), 35);

    rig.defaults.set("guardrailEnabled", QStringLiteral("no"));
    rig.defaults.set("guardrailThreshold", 35.0);
    BatteryMonitor mistyped(*rig.engine, *rig.notifier);
    EXPECT_TRUE(mistyped.guardrailEnabled());
    EXPECT_EQ(mistyped.threshold(), 20);
}

TEST_F(BatteryMonitorTest, NoBatteryNeverBlocksAndClearsAVeto) {
    battery(10, "Discharging");
    refresh();
    auto monitor = started();
    ASSERT_TRUE(rig.engine->guardrailBlocked());

    // The battery's type can no longer be read: no battery, and the guardrail clears while the
    // other readings keep their last values.
    sys.remove("BAT0", "type");
    announce();
    EXPECT_FALSE(monitor->hasBattery());
    EXPECT_EQ(monitor->percent(), 10);
    EXPECT_FALSE(rig.engine->guardrailBlocked());

    sys.removeRoot();
    announce();
    EXPECT_FALSE(monitor->hasBattery());
    EXPECT_FALSE(rig.engine->guardrailBlocked());
}

TEST_F(BatteryMonitorTest, PowerChangeFiresOnChargerOrChargingChangesOnly) {
    charger(true);
    battery(50, "Not charging");
    refresh();
    auto monitor = std::make_unique<BatteryMonitor>(*rig.engine, *rig.notifier);
    int changes = 0;
    monitor->onPowerChange = [&] { ++changes; };
    monitor->start();
    EXPECT_EQ(changes, 0); // the first reading never fires

    battery(51, "Not charging");
    announce();
    EXPECT_EQ(changes, 0); // percent alone

    battery(51, "Charging");
    announce();
    EXPECT_EQ(changes, 1);
    announce();
    EXPECT_EQ(changes, 1);

    // Readings without a battery neither fire nor forget the last pair.
    sys.remove("BAT0", "type");
    announce();
    battery(51, "Charging");
    announce();
    EXPECT_EQ(changes, 1);

    charger(false);
    battery(51, "Discharging");
    announce();
    EXPECT_EQ(changes, 2);
}

TEST_F(BatteryMonitorTest, FixtureDoesNotEvaluateTheGuardrail) {
    BatteryMonitor monitor(*rig.engine, *rig.notifier);
    monitor.fixture(true, 5, false, false);
    EXPECT_TRUE(monitor.hasBattery());
    EXPECT_EQ(monitor.percent(), 5);
    EXPECT_FALSE(monitor.onAC());
    EXPECT_FALSE(rig.engine->guardrailBlocked());
    monitor.setThreshold(20); // the next evaluation
    EXPECT_TRUE(rig.engine->guardrailBlocked());
}

TEST_F(BatteryMonitorTest, InertProcessReadsNothing) {
    struct Inert {
        Inert() { Runtime::inert = true; }
        ~Inert() { Runtime::inert = false; }
    } inert;
    BatteryMonitor monitor(*rig.engine, *rig.notifier);
    monitor.start();
    EXPECT_FALSE(monitor.hasBattery());
    EXPECT_EQ(sources.listenerCount(), 0);
}
