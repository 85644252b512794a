#include "platform/linux/LinuxThermal.h"

#include "support/SysfsTree.h"

#include <gtest/gtest.h>

using platform::LinuxThermal;
using platform::ThermalState;

namespace {

// A zone like a laptop's ACPI zone: passive at 90 °C, hot at 100 °C, critical at 110 °C.
void acpiZone(SysfsTree& sys, const QString& name, const QByteArray& temp) {
    sys.entry(name, {{"type", "acpitz"},
                     {"temp", temp},
                     {"trip_point_0_type", "critical"},
                     {"trip_point_0_temp", "110000"},
                     {"trip_point_1_type", "hot"},
                     {"trip_point_1_temp", "100000"},
                     {"trip_point_2_type", "passive"},
                     {"trip_point_2_temp", "90000"},
                     {"trip_point_3_type", "active"},
                     {"trip_point_3_temp", "50000"}});
}

} // namespace

TEST(LinuxThermal, ZoneTemperatureAgainstItsTripPointsGivesTheLevel) {
    struct Case {
        const char* temp;
        ThermalState expected;
    } cases[] = {
        {"45000", ThermalState::nominal},   // past the fan's active trip only
        {"79999", ThermalState::nominal},   // just outside 10 °C of the passive trip
        {"80000", ThermalState::fair},      // within 10 °C of it
        {"90000", ThermalState::serious},   // at the passive trip
        {"100000", ThermalState::critical}, // hot trip
        {"115000", ThermalState::critical},
        {"garbage", ThermalState::nominal}, // an unreadable zone tells nothing
    };
    for (const auto& c : cases) {
        SysfsTree sys;
        acpiZone(sys, "thermal_zone0", c.temp);
        EXPECT_EQ(LinuxThermal(sys.root()).processThermalState(), c.expected) << c.temp;
    }
}

TEST(LinuxThermal, HottestZoneWinsAndUnsetTripPointsMarkNothing) {
    SysfsTree sys;
    acpiZone(sys, "thermal_zone0", "40000");
    // The package sensor ships its passive trip unset (0); at 60 °C it must not read as hot.
    sys.entry("thermal_zone1", {{"type", "x86_pkg_temp"},
                                {"temp", "60000"},
                                {"trip_point_0_type", "passive"},
                                {"trip_point_0_temp", "0"},
                                {"trip_point_1_type", "critical"},
                                {"trip_point_1_temp", "-274000"}});
    LinuxThermal thermal(sys.root());
    EXPECT_EQ(thermal.processThermalState(), ThermalState::nominal);

    sys.set("thermal_zone0", "temp", "85000");
    EXPECT_EQ(thermal.processThermalState(), ThermalState::fair);
    sys.set("thermal_zone1", "trip_point_0_temp", "58000"); // now set by the person
    EXPECT_EQ(thermal.processThermalState(), ThermalState::serious);
    EXPECT_FALSE(thermal.pressureLevel());
}

TEST(LinuxThermal, ActiveProcessorCoolingIsThrottling) {
    SysfsTree sys;
    acpiZone(sys, "thermal_zone0", "50000");
    sys.entry("cooling_device0", {{"type", "Fan"}, {"cur_state", "1"}});
    sys.entry("cooling_device1", {{"type", "Processor"}, {"cur_state", "0"}});
    LinuxThermal thermal(sys.root());
    EXPECT_EQ(thermal.processThermalState(), ThermalState::nominal); // a running fan is fine

    sys.set("cooling_device1", "cur_state", "2");
    EXPECT_EQ(thermal.processThermalState(), ThermalState::serious);
    sys.set("cooling_device1", "cur_state", "0");
    sys.entry("cooling_device2", {{"type", "thermal-cpufreq-0"}, {"cur_state", "1"}});
    EXPECT_EQ(thermal.processThermalState(), ThermalState::serious);
}

TEST(LinuxThermal, NoZonesIsNominal) {
    SysfsTree sys;
    sys.entry("cooling_device0", {{"type", "Processor"}, {"cur_state", "3"}});
    EXPECT_EQ(LinuxThermal(sys.root()).processThermalState(), ThermalState::nominal);
    sys.removeRoot();
    EXPECT_EQ(LinuxThermal(sys.root()).processThermalState(), ThermalState::nominal);
}
