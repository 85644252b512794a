/*
 * Checks which hwmon temperature and fan readings LinuxSensors takes from a fake sysfs tree built
 * with SysfsTree. Each test writes device files, builds a LinuxSensors on the tree's root and
 * compares what comes back. Temperatures are the millidegree file values divided by 1000, kept
 * only for die-like labels and returned in numeric device and sensor order. Fans are asked for by
 * four-character keys, and files changed after construction are seen by the next call.
 */
#include "platform/linux/LinuxSensors.h"

#include "support/SysfsTree.h"

#include <gtest/gtest.h>

using platform::LinuxSensors;

namespace {

// Builds a fresh LinuxSensors over the tree on every call, so each call sees the tree as it stands
// at that moment.
std::vector<double> dies(SysfsTree& sys) {
    return LinuxSensors(sys.root()).cpuDieTemperatures();
}

} // namespace

// The label decides: k10temp drops Tctl when Tccd dies are present but keeps it when alone, and
// coretemp drops the package reading. Device names match case-sensitively, and unparsable values
// such as "nan" or an empty file are dropped.
TEST(LinuxSensors, OnlyReadingsThatStandForDiesAreRead) {
    struct Case {
        const char* what;
        std::map<QString, QByteArray> device;
        std::vector<double> expected;
    } cases[] = {
        {"k10temp with dies: Tctl left out",
         {{"name", "k10temp"},
          {"temp1_input", "61000"},
          {"temp1_label", "Tctl"},
          {"temp3_input", "52500"},
          {"temp3_label", "Tccd1"},
          {"temp4_input", "54000"},
          {"temp4_label", "Tccd2"}},
         {52.5, 54.0}},
        {"k10temp with Tctl alone",
         {{"name", "k10temp"}, {"temp1_input", "61000"}, {"temp1_label", "Tctl"}},
         {61.0}},
        {"zenpower: Tdie and the chiplets",
         {{"name", "zenpower"},
          {"temp1_input", "48000"},
          {"temp1_label", "Tdie"},
          {"temp2_input", "58000"},
          {"temp2_label", "Tctl"},
          {"temp3_input", "47000"},
          {"temp3_label", "Tccd1"}},
         {48.0, 47.0}},
        {"coretemp: cores, not the package",
         {{"name", "coretemp"},
          {"temp1_input", "70000"},
          {"temp1_label", "Package id 0"},
          {"temp2_input", "66000"},
          {"temp2_label", "Core 0"},
          {"temp3_input", "68000"},
          {"temp3_label", "Core 1"}},
         {66.0, 68.0}},
        {"a board's processor sensor", {{"name", "cpu_thermal"}, {"temp1_input", "44300"}}, {44.3}},
        {"drives and graphics are not read",
         {{"name", "nvme"}, {"temp1_input", "38000"}, {"temp1_label", "Composite"}},
         {}},
        {"the same letters in capitals are another device",
         {{"name", "CORETEMP"}, {"temp1_input", "50000"}, {"temp1_label", "Core 0"}},
         {}},
        // Values pass through unfiltered; deciding what to trust is the reader's business.
        {"out-of-range values are handed on",
         {{"name", "coretemp"},
          {"temp2_input", "135000"},
          {"temp2_label", "Core 0"},
          {"temp3_input", "0"},
          {"temp3_label", "Core 1"}},
         {135.0, 0.0}},
        {"unreadable values are not",
         {{"name", "coretemp"},
          {"temp2_input", "nan"},
          {"temp2_label", "Core 0"},
          {"temp3_input", ""},
          {"temp3_label", "Core 1"}},
         {}},
    };
    // A fresh tree for each case, so no device from an earlier case leaks into the next; the
    // case's text is printed on failure.
    for (const auto& c : cases) {
        SysfsTree sys;
        sys.entry("hwmon0", c.device);
        EXPECT_EQ(dies(sys), c.expected) << c.what;
    }
}

// Order is numeric, not by string: hwmon2 comes before hwmon10 and temp9 before temp10, giving 20,
// 21, 30. String order would put hwmon10 and temp10 first.
TEST(LinuxSensors, DevicesAndSensorsInNumberOrder) {
    SysfsTree sys;
    sys.entry("hwmon10",
              {{"name", "coretemp"}, {"temp2_input", "30000"}, {"temp2_label", "Core 0"}});
    sys.entry("hwmon2", {{"name", "coretemp"},
                         {"temp10_input", "21000"},
                         {"temp10_label", "Core 9"},
                         {"temp9_input", "20000"},
                         {"temp9_label", "Core 8"}});
    EXPECT_EQ(dies(sys), (std::vector<double>{20.0, 21.0, 30.0}));
}

// With the root folder deleted there are no temperatures, and every fan key, the count included,
// returns empty rather than zero.
TEST(LinuxSensors, NoFolderMeansNoSensorsAndNoFans) {
    SysfsTree sys;
    sys.removeRoot();
    LinuxSensors sensors(sys.root());
    EXPECT_TRUE(sensors.cpuDieTemperatures().empty());
    EXPECT_FALSE(sensors.fanValue("FNum"));
    EXPECT_FALSE(sensors.fanValue("F0Ac"));
}

// Fans are numbered across devices in device order: hwmon1's fan1 is F0, and hwmon3's fan1 and
// fan2 are F1 and F2. FNum is 3 because it counts the unreadable fan2 too, though F2Ac itself is
// empty. Mn and Mx exist only where min and max files do, and unknown suffixes or non-fan keys
// give nothing.
TEST(LinuxSensors, FansByKeyAcrossDevices) {
    SysfsTree sys;
    sys.entry("hwmon1", {{"name", "thinkpad"}, {"fan1_input", "2400"}});
    sys.entry("hwmon3", {{"name", "dell_smm"},
                         {"fan1_input", "1800"},
                         {"fan1_min", "600"},
                         {"fan1_max", "5000"},
                         {"fan2_input", "unreadable"}});
    LinuxSensors sensors(sys.root());
    EXPECT_EQ(sensors.fanValue("FNum"), 3.0);
    EXPECT_EQ(sensors.fanValue("F0Ac"), 2400.0);
    EXPECT_FALSE(sensors.fanValue("F0Mn")); // no limits given
    EXPECT_EQ(sensors.fanValue("F1Ac"), 1800.0);
    EXPECT_EQ(sensors.fanValue("F1Mn"), 600.0);
    EXPECT_EQ(sensors.fanValue("F1Mx"), 5000.0);
    EXPECT_FALSE(sensors.fanValue("F2Ac"));
    EXPECT_FALSE(sensors.fanValue("F3Ac")); // past the last fan
    EXPECT_FALSE(sensors.fanValue("F0Xx"));
    EXPECT_FALSE(sensors.fanValue("TC0P"));

    // A fan that appears is counted at the next count.
    sys.set("hwmon1", "fan2_input", "2600");
    // hwmon1 now has two fans, which take F0 and F1, so hwmon3's first fan moves to F2. The
    // numbering is recomputed on each call, not fixed at construction.
    EXPECT_EQ(sensors.fanValue("FNum"), 4.0);
    EXPECT_EQ(sensors.fanValue("F1Ac"), 2600.0);
}
