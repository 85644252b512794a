/*
 * Tests CPU temperature and fan readings through whatever sensors facility is installed: a fake, a
 * LinuxSensors over a sysfs fixture tree, or an SMC fake read through the record codec.
 * HIDTemperature::average should keep only plausible readings and return their mean. SensorMonitor
 * reads on the thread pool and publishes a current temperature plus a history rounded to tenths.
 * FanMonitor reads the fan count and then each fan's speed, minimum and maximum. It drops
 * unreadable fans, treats missing limits as 0 and reads at most four fans. Installed keeps a
 * facility for one scope and waits for pool work before removing it.
 */
#include "machine/SensorMonitor.h"
#include "machine/FanMonitor.h"
#include "machine/HIDTemperature.h"
#include "platform/fake/FakeSensors.h"
#include "platform/fake/FakeSMC.h"
#include "platform/linux/LinuxSensors.h"
#include "platform/Runtime.h"
#include "platform/SMCKeys.h"
#include "support/SysfsTree.h"
#include "support/WaitUntil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QThreadPool>

using platform::FakeSensors;

namespace {

// Installs a sensors facility for one test.
struct Installed {
    explicit Installed(platform::Sensors* s) { platform::Sensors::install(s); }
    ~Installed() {
        // A reading still under way on the pool must not outlive the facility.
        QThreadPool::globalInstance()->waitForDone();
        platform::Sensors::install(nullptr);
    }
};

// The fan keys of an SMC, read through the record codec.
class SMCSensors : public platform::Sensors {
public:
    explicit SMCSensors(platform::SMCTransport& smc) : smc_(smc) {}
    // There are no die temperatures, so only the fan keys matter to these tests.
    std::vector<double> cpuDieTemperatures() override { return {}; }
    std::optional<double> fanValue(const QString& key) override {
        return platform::smc::readValue(smc_, key);
    }

private:
    // Only a reference is held, so the SMC must outlive this object. The test declares both as
    // locals in that order.
    platform::SMCTransport& smc_;
};

// Encodes rpm times four as an unsigned 16-bit value, high byte first, dropping any fraction. For
// example 1000 becomes 4000, giving the bytes 0x0F and 0xA0.
QByteArray fpe2(double rpm) {
    const quint16 v = quint16(rpm * 4);
    QByteArray out(2, 0);
    out[0] = char(v >> 8);
    out[1] = char(v & 0xFF);
    return out;
}

} // namespace

TEST(HIDTemperature, MeanOfTrustedReadings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> readings;
        std::optional<double> expected;
    } cases[] = {
        {{40.0, 50.0, 135.0}, 45.0},           {{45.25}, 45.25},
        {{0.0, -5.0, 130.0, nan, 60.0}, 60.0}, {{129.9, 0.1}, 65.0},
        {{0.0, 135.0, nan}, std::nullopt},     {{}, std::nullopt},
    };
    // 0.0, negative values, 130.0, 135.0 and NaN are dropped, while 0.1 and 129.9 are kept. With
    // nothing left the result is empty. For example {0, -5, 130, NaN, 60} averages to 60 and
    // {129.9, 0.1} to 65.
    for (const auto& c : cases)
        EXPECT_EQ(HIDTemperature::average(c.readings), c.expected) << c.readings.size();
}

TEST(SensorMonitor, ReadsOffTheMainThreadAndKeepsARoundedHistory) {
    FakeSensors fake;
    Installed installed(&fake);
    fake.setTemperatures({45.25});
    SensorMonitor monitor;
    int changes = 0;
    QObject::connect(&monitor, &SensorMonitor::cpuTemperatureChanged, [&] { ++changes; });
    monitor.start();
    monitor.start(); // once only
    // The read runs on the pool, so the test polls rather than checking at once.
    ASSERT_TRUE(waitUntil([&] { return monitor.temperatureHistory().size() == 1; }));
    EXPECT_EQ(monitor.cpuTemperature(), 45.25);
    // The current value stays unrounded while the history holds 45.25 rounded to 45.3.
    EXPECT_EQ(monitor.temperatureHistory(), std::vector<double>{45.3});
    EXPECT_EQ(fake.temperatureReads(), 1);

    // All sensors gone: no temperature, and the history keeps what it had.
    fake.setTemperatures({});
    QMetaObject::invokeMethod(&monitor, "tick"); // the timer's step, without waiting for it
    ASSERT_TRUE(waitUntil([&] { return !monitor.cpuTemperature(); }));
    EXPECT_EQ(monitor.temperatureHistory(), std::vector<double>{45.3});
    // The signal fired twice: once when 45.25 appeared and once when it cleared.
    EXPECT_EQ(changes, 2);
}

TEST(SensorMonitor, FixtureTreeLeavesOutImpossibleReadings) {
    SysfsTree sys;
    sys.entry("hwmon0", {{"name", "coretemp"},
                         {"temp1_input", "99000"},
                         {"temp1_label", "Package id 0"},
                         {"temp2_input", "40000"},
                         {"temp2_label", "Core 0"},
                         {"temp3_input", "50000"},
                         {"temp3_label", "Core 1"},
                         {"temp4_input", "135000"},
                         {"temp4_label", "Core 2"},
                         {"temp5_input", "0"},
                         {"temp5_label", "Core 3"},
                         {"temp6_input", "NaN"},
                         {"temp6_label", "Core 4"}});
    platform::LinuxSensors sensors(sys.root());
    Installed installed(&sensors);
    SensorMonitor monitor;
    monitor.start();
    ASSERT_TRUE(waitUntil([&] { return monitor.temperatureHistory().size() == 1; }));
    // Only Core 0 (40) and Core 1 (50) are averaged, giving 45. The 99 package reading does not
    // enter the mean, and 135, 0 and NaN are dropped.
    EXPECT_EQ(monitor.cpuTemperature(), 45.0);
    EXPECT_EQ(monitor.temperatureHistory(), std::vector<double>{45.0});
}

TEST(SensorMonitor, NoSensorsGiveNoneAndNoHistory) {
    SysfsTree sys;
    sys.entry("hwmon0", {{"name", "nvme"}, {"temp1_input", "38000"}});
    platform::LinuxSensors sensors(sys.root());
    Installed installed(&sensors);
    SensorMonitor monitor;
    monitor.start();
    QThreadPool::globalInstance()->waitForDone();
    // waitForDone lets the pool job finish, and processEvents delivers its queued result before
    // the checks.
    QCoreApplication::processEvents();
    // An nvme hwmon is not read as a CPU temperature, so there is no value and no history entry.
    EXPECT_FALSE(monitor.cpuTemperature());
    EXPECT_TRUE(monitor.temperatureHistory().empty());
}

TEST(SensorMonitor, InertStartsNothing) {
    FakeSensors fake;
    Installed installed(&fake);
    fake.setTemperatures({50.0});
    Runtime::inert = true;
    SensorMonitor monitor;
    monitor.start();
    Runtime::inert = false;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // With Runtime::inert set during start(), no read takes place.
    EXPECT_EQ(fake.temperatureReads(), 0);
    EXPECT_FALSE(monitor.cpuTemperature());
}

TEST(FanMonitor, FixtureTreeFans) {
    using Fan = FanMonitor::Fan;
    SysfsTree sys;
    // Six fans: the first four count. The second has no limits; the third cannot be read.
    sys.entry("hwmon0", {{"name", "dell_smm"},
                         {"fan1_input", "1800"},
                         {"fan1_min", "600"},
                         {"fan1_max", "5000"},
                         {"fan2_input", "2100"},
                         {"fan3_input", "x"},
                         {"fan3_min", "600"},
                         {"fan3_max", "5000"},
                         {"fan4_input", "0"},
                         {"fan4_max", "4000"},
                         {"fan5_input", "3000"},
                         {"fan6_input", "3100"}});
    platform::LinuxSensors sensors(sys.root());
    Installed installed(&sensors);
    EXPECT_EQ(FanMonitor::read(),
              (std::vector<Fan>{{1800, 600, 5000}, {2100, 0, 0}, {0, 0, 4000}}));

    sys.removeRoot();
    // With the tree removed, reading gives an empty list and no error.
    EXPECT_TRUE(FanMonitor::read().empty());
}

TEST(FanMonitor, CountsThatAreNoCountGiveNoFans) {
    FakeSensors fake;
    Installed installed(&fake);
    fake.setFans({{1000, 0, 0}, {1100, 0, 0}});
    for (double count : {-1.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 0.9}) {
        fake.setFanValue("FNum", count);
        EXPECT_TRUE(FanMonitor::read().empty()) << count;
    }
    fake.setFanValue("FNum", 1.9); // the fraction is dropped
    EXPECT_EQ(FanMonitor::read().size(), 1u);
    fake.setFanValue("FNum", 1e12);
    // The count is capped at four, but the fake holds only two fans, so two come back.
    EXPECT_EQ(FanMonitor::read().size(), 2u); // capped at four; fans 2 and 3 unreadable
}

TEST(FanMonitor, ThroughTheSMCRecordCodec) {
    using Fan = FanMonitor::Fan;
    platform::FakeSMC smc;
    SMCSensors sensors(smc);
    Installed installed(&sensors);
    // With no "FNum" key there is no count, so there are no fans.
    EXPECT_TRUE(FanMonitor::read().empty()); // "FNum" missing

    smc.setKey("FNum", {"ui8 ", QByteArray(1, char(6))});
    for (int i = 0; i < 6; ++i) {
        const QString p = QStringLiteral("F%1").arg(i);
        smc.setKey(p + "Ac", {"fpe2", fpe2(1000 + i)});
        smc.setKey(p + "Mn", {"fpe2", fpe2(500)});
        smc.setKey(p + "Mx", {"fpe2", fpe2(6000)});
    }
    smc.removeKey("F1Ac");
    smc.removeKey("F2Mx");
    // Clears the calls made while setting up the keys, so only the calls from read() are counted.
    smc.clearCalls();
    EXPECT_EQ(FanMonitor::read(),
              (std::vector<Fan>{{1000, 500, 6000}, {1002, 500, 0}, {1003, 500, 6000}}));
    // Two calls a key ("FNum", fans 0 and 3 in full, fan 2 but its maximum), one for a key the
    // controller does not know (fan 1's speed, fan 2's maximum) and none after it.
    EXPECT_EQ(smc.calls().size(), 2u * 9 + 2u);
}
