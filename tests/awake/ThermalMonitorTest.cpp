/*
 * Tests ThermalMonitor against a FakeThermal installed for each test. One test instead uses the
 * Linux sysfs reader on a temporary tree of thermal zones. MonitorRig supplies the engine,
 * notifier, power holds, recorded sends and a settable clock, and at() moves that clock before
 * announcing a state. The tests cover how a pressure level refines the process state, the lid-mode
 * cutout and its release, heat-alert timing with its spell, cooldown and rises, the 40% culprit
 * threshold with guards against non-finite or absurd figures, and which changes emit stateChanged.
 */
#include "awake/ThermalMonitor.h"

#include "MonitorRig.h"
#include "platform/fake/FakeThermal.h"
#include "platform/linux/LinuxThermal.h"
#include "platform/Runtime.h"
#include "support/SysfsTree.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using platform::FakeThermal;
using platform::ThermalState;

namespace {

// The thermal zones of a fake sysfs tree, read by the real Linux reader, with change notices
// the test sends in place of the timer.
class SysfsThermal : public FakeThermal {
public:
    explicit SysfsThermal(const QString& root) : linux_(root) {}
    // Only the process state comes from the Linux reader. Change notices and the rest of
    // FakeThermal are inherited, so tests can announce a re-read after editing the tree.
    ThermalState processThermalState() override { return linux_.processThermalState(); }

private:
    platform::LinuxThermal linux_;
};

class ThermalMonitorTest : public ::testing::Test {
protected:
    // The member thermal is constructed before this body runs, so its address is valid to install.
    // The destructor clears the registration before thermal is destroyed.
    ThermalMonitorTest() { platform::Thermal::install(&thermal); }
    ~ThermalMonitorTest() override { platform::Thermal::install(nullptr); }

    // The clock is set before start, so the evaluation start performs already uses the rig's time.
    std::unique_ptr<ThermalMonitor> started() {
        auto m = std::make_unique<ThermalMonitor>(*rig.engine, *rig.notifier);
        m->setClock([this] { return rig.now; });
        m->start();
        return m;
    }
    // Moves the clock on and lets the system announce a state.
    void at(int seconds, ThermalState state) {
        // Offsets are absolute from start_, so at(180) means 180 s after the start whatever came
        // before.
        rig.now = start_.addSecs(seconds);
        thermal.setState(state);
        thermal.announceChange();
    }

    MonitorRig rig;
    FakeThermal thermal;
    // Declared after rig, so it is initialized from the rig's starting time; member initialization
    // follows declaration order.
    QDateTime start_ = rig.now;
};

} // namespace

// Rows as the table gives them: level 10 lifts nominal to fair, 35 lifts it to serious and 40 to
// critical. A serious process state with level 0 comes out fair, while critical with 29 or 35
// stays critical. Without a level, the process state stands.
TEST_F(ThermalMonitorTest, PressureLevelRefinesTheProcessState) {
    struct Case {
        ThermalState process;
        std::optional<qint64> level;
        ThermalState expected;
    } cases[] = {
        {ThermalState::serious, 0, ThermalState::fair},
        {ThermalState::nominal, 0, ThermalState::nominal},
        {ThermalState::nominal, 10, ThermalState::fair},
        {ThermalState::critical, 29, ThermalState::critical},
        {ThermalState::nominal, 35, ThermalState::serious},
        {ThermalState::critical, 35, ThermalState::critical},
        {ThermalState::nominal, 40, ThermalState::critical},
        {ThermalState::serious, std::nullopt, ThermalState::serious}, // no pressure level
    };
    for (const auto& c : cases) {
        thermal.setState(c.process);
        thermal.setPressureLevel(c.level);
        EXPECT_EQ(ThermalMonitor::thermalState(), c.expected)
            << int(c.process) << " " << c.level.value_or(-1);
    }
}

// Zone values are in millidegrees. The passive trip is at 90 °C and the critical trip at 105 °C,
// and the start at 50 °C reads as nominal.
TEST_F(ThermalMonitorTest, ThermalZonesDriveTheStateAndTheCutout) {
    SysfsTree sys;
    sys.entry("thermal_zone0", {{"temp", "50000"},
                                {"trip_point_0_type", "passive"},
                                {"trip_point_0_temp", "90000"},
                                {"trip_point_1_type", "critical"},
                                {"trip_point_1_temp", "105000"}});
    SysfsThermal zones(sys.root());
    // Replaces the fixture's fake for this test only; the fixture destructor still clears the
    // registration.
    platform::Thermal::install(&zones);

    // The lid override and a manual hold give the engine a lid assertion, which the cutout then
    // has to release.
    rig.engine->setLidOverride(true);
    rig.engine->startManual(std::nullopt);
    ASSERT_TRUE(rig.engine->lidAssertionActive());

    auto monitor = started();
    EXPECT_EQ(monitor->state(), ThermalState::nominal);
    EXPECT_FALSE(rig.engine->thermalBlocked());

    auto evaluate = [&](const QByteArray& temp) {
        sys.set("thermal_zone0", "temp", temp);
        zones.announceChange();
    };
    evaluate("91000");
    EXPECT_EQ(monitor->state(), ThermalState::serious);
    EXPECT_TRUE(rig.engine->thermalBlocked());
    EXPECT_FALSE(rig.engine->lidAssertionActive());
    // The cutout drops the system hold to zero, and it comes back at 413 once the state cools to
    // fair.
    EXPECT_EQ(rig.power.systemHolds(), 0);
    auto cutouts = [&] {
        return std::count_if(rig.sent.begin(), rig.sent.end(),
                             [](const auto& s) { return s.title == "Thermal cutout"; });
    };
    EXPECT_EQ(cutouts(), 1);
    const auto cutout = std::find_if(rig.sent.begin(), rig.sent.end(),
                                     [](const auto& s) { return s.title == "Thermal cutout"; });
    EXPECT_EQ(cutout->body, QStringLiteral("Running hot with the lid closed. Released the hold "
                                           "so the computer can cool."));
    EXPECT_EQ(cutout->kind, QStringLiteral("thermal"));

    // Rising to critical and falling back to serious stays within one blocked spell, so no second
    // cutout notice is sent.
    evaluate("106000");
    EXPECT_EQ(monitor->state(), ThermalState::critical);
    evaluate("92000");
    EXPECT_EQ(cutouts(), 1); // once until lifted

    evaluate("85000"); // fair: within 10 °C of the passive trip
    EXPECT_EQ(monitor->state(), ThermalState::fair);
    EXPECT_FALSE(rig.engine->thermalBlocked());
    EXPECT_TRUE(rig.engine->isHolding());
    EXPECT_TRUE(rig.engine->lidAssertionActive());
    EXPECT_EQ(rig.power.systemHolds(), 1);
}

TEST_F(ThermalMonitorTest, ThrottlingWithoutTheLidModeAlertsButDoesNotCut) {
    // A manual hold without the lid override: throttling sends an alert but leaves the engine
    // unblocked.
    rig.engine->startManual(std::nullopt);
    auto monitor = started();
    at(0, ThermalState::serious);
    EXPECT_FALSE(rig.engine->thermalBlocked());
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].title, QStringLiteral("This computer is hot and throttling"));
    EXPECT_EQ(rig.sent[0].kind, QStringLiteral("thermal"));
}

// Fair must last 180 s to stamp a spell, and fair alone sends nothing. Serious at 200 is a rise
// over the stamp, so it alerts at once. Serious again at 1400 is the same level within the
// cooldown, so it stays quiet. Critical at 1700 is a rise and alerts.
TEST_F(ThermalMonitorTest, HeatAlertTimingFollowsTheSpellTheCooldownAndRises) {
    auto monitor = started();
    at(0, ThermalState::fair);
    at(150, ThermalState::fair);
    at(179, ThermalState::fair);
    EXPECT_TRUE(rig.sent.empty());
    at(180, ThermalState::fair); // stamped, but a fair state is not worth a notification
    EXPECT_TRUE(rig.sent.empty());
    at(200, ThermalState::serious); // risen since the stamp: at once
    EXPECT_EQ(rig.sent.size(), 1u);
    at(200 + 20 * 60, ThermalState::serious); // same level within the cooldown
    EXPECT_EQ(rig.sent.size(), 1u);
    at(200 + 25 * 60, ThermalState::critical); // risen again
    EXPECT_EQ(rig.sent.size(), 2u);

    // A new spell is still held back by the cooldown counted from the last alert.
    const int last = 200 + 25 * 60;
    // The cooldown is 1800 s from the alert at last. A new serious spell at last+600 and last+1799
    // waits, and last+1800 sends.
    at(last + 60, ThermalState::nominal);
    at(last + 600, ThermalState::serious);
    EXPECT_EQ(rig.sent.size(), 2u);
    at(last + 1799, ThermalState::serious);
    EXPECT_EQ(rig.sent.size(), 2u);
    at(last + 1800, ThermalState::serious);
    EXPECT_EQ(rig.sent.size(), 3u);
    // Cooling down forgets the alerted level: a hotter new spell is not a rise.
    at(last + 1860, ThermalState::nominal);
    at(last + 1900, ThermalState::critical);
    EXPECT_EQ(rig.sent.size(), 3u);
}

// 40% exactly names the culprit and 39.9 does not. 87.9 prints as 87. NaN, infinity and 1e12 all
// fall back to the no-culprit text, and 96.4 shows as 96° in the title.
TEST_F(ThermalMonitorTest, CulpritIsNamedAtFortyPercentOrMore) {
    struct Case {
        double percent;
        QString body;
    } cases[] = {
        {39.9, " No single process stands out."},
        {40.0, " cc1plus is using 40% CPU, the most of any process."},
        {87.9, " cc1plus is using 87% CPU, the most of any process."},
        {std::nan(""), " No single process stands out."},
        {std::numeric_limits<double>::infinity(), " No single process stands out."},
        {1e12, " No single process stands out."},
    };
    for (const auto& c : cases) {
        rig.sent.clear();
        // A fresh monitor each case, with samplers replaced before start, so the alert that start
        // sends uses them and no earlier alert's cooldown applies.
        auto monitor = std::make_unique<ThermalMonitor>(*rig.engine, *rig.notifier);
        monitor->culpritSampler = [&] {
            return std::optional<ThermalMonitor::Culprit>({"cc1plus", c.percent});
        };
        monitor->temperatureSampler = [] { return std::optional<double>(96.4); };
        thermal.setState(ThermalState::serious);
        monitor->start();
        ASSERT_EQ(rig.sent.size(), 1u) << c.percent;
        EXPECT_EQ(rig.sent[0].title, QStringLiteral("This computer is hot and throttling (96°)"));
        EXPECT_EQ(rig.sent[0].body,
                  QStringLiteral("The system is slowing the CPU down to cool off.") + c.body)
            << c.percent;
    }
}

TEST_F(ThermalMonitorTest, StartsFromTheProcessStateAndNoticesReachIt) {
    thermal.setState(ThermalState::fair);
    thermal.setPressureLevel(35);
    ThermalMonitor monitor(*rig.engine, *rig.notifier);
    // The constructor takes the plain process state. Only start applies the pressure level,
    // turning fair with 35 into serious.
    EXPECT_EQ(monitor.state(), ThermalState::fair); // not yet refined
    int changes = 0;
    QObject::connect(&monitor, &ThermalMonitor::stateChanged, [&] { ++changes; });
    monitor.start();
    EXPECT_EQ(monitor.state(), ThermalState::serious);
    thermal.setPressureLevel(std::nullopt);
    thermal.setState(ThermalState::nominal);
    thermal.announceChange();
    EXPECT_EQ(monitor.state(), ThermalState::nominal);
    // A notice with no change emits nothing. The two signals counted are fair to serious at start
    // and serious to nominal.
    thermal.announceChange();
    EXPECT_EQ(changes, 2);
}
