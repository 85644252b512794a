/*
 * Checks that VitalsStripModel::make turns a MachineStatus snapshot, the local monitors'
 * LocalVitals and a flag for whether the heat explainer can be asked into the CPU, Memory and Temp
 * cells and an ordered warning list. The local() and status() fixtures give a calm baseline, and
 * each test changes a few fields from it. The tests also cover how LocalVitals::withLocalHistories
 * merges monitor histories into a snapshot. Warning text is checked under a US English default
 * locale, which LocaleGuard holds for the test's scope.
 */
#include "ui/panel/model/VitalsStripModel.h"
#include "AppRig.h"
#include "record/MachineStatus.h"
#include "ui/panel/model/LocalVitals.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace {

// n sets the length of every history, and five or more samples are needed for a sparkline.
// cpuPercent 17 is the CPU value shown when the snapshot has no usable cpu reading.
LocalVitals local(size_t n) {
    LocalVitals v;
    v.cpuPercent = 17;
    v.cpuHistory = std::vector<double>(n, 20);
    v.usedHistory = std::vector<double>(n, 9);
    v.temperatureHistory = std::vector<double>(n, 70);
    return v;
}

// This baseline gives no warnings and three calm cells. Pressure 1 and thermal 0 stay calm, and
// 71.2 is under the 95 temperature band.
MachineStatus status() {
    MachineStatus s;
    s.cpu = 45.5;
    s.ram.used = 9.4;
    s.ram.total = 16;
    s.ram.pressure = 1;
    s.temp = 71.2;
    s.thermal = 0;
    return s;
}

// Restores the default locale when it goes.
struct LocaleGuard {
    // This member is default-constructed before the constructor body calls setDefault, so it
    // captures the locale in force beforehand.
    QLocale previous;
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(previous); }
};

} // namespace

// The value text comes from the snapshot: 45.5 rounds to "46%", 9.4 of 16 shows "9 / 16 GB" and
// 71.2 shows "71°". The sparkline values come from the local histories (all 20), not from the
// snapshot.
TEST(VitalsStripModel, CellsTakeValuesFromTheSnapshotAndSparklinesFromTheMonitors) {
    const auto m = VitalsStripModel::make(status(), local(5), false);
    ASSERT_EQ(m.cells.size(), 3u);
    const auto& cpu = m.cells[0];
    EXPECT_EQ(cpu.vital, Vital::cpu);
    EXPECT_EQ(cpu.label, "CPU");
    EXPECT_EQ(cpu.value, "46%");
    // A calm level leaves valueColor empty.
    EXPECT_EQ(cpu.level, Reading::calm);
    EXPECT_FALSE(cpu.valueColor);
    ASSERT_TRUE(cpu.sparkline);
    EXPECT_EQ(cpu.sparkline->values, std::vector<double>(5, 20));
    EXPECT_EQ(cpu.sparkline->color, PaletteColor::moonlight);
    // CPU has one band at 85, Memory has none, and Temp has two bands: glow at 95 and alert at
    // 110.
    EXPECT_EQ(cpu.sparkline->thresholds, (std::vector<ThresholdBand>{{85, PaletteColor::glow}}));
    EXPECT_EQ(cpu.tooltip, "CPU, the last 30 minutes");
    EXPECT_TRUE(cpu.opensGraph);

    const auto& memory = m.cells[1];
    EXPECT_EQ(memory.label, "Memory");
    EXPECT_EQ(memory.value, "9 / 16 GB");
    EXPECT_TRUE(memory.sparkline->thresholds.empty());
    EXPECT_EQ(memory.tooltip, "Memory, the last 30 minutes");

    const auto& temp = m.cells[2];
    EXPECT_EQ(temp.label, "Temp");
    EXPECT_EQ(temp.value, "71°");
    EXPECT_EQ(temp.tooltip, "Temperature, the last 30 minutes");
    EXPECT_EQ(temp.sparkline->thresholds,
              (std::vector<ThresholdBand>{{95, PaletteColor::glow}, {110, PaletteColor::alert}}));
    EXPECT_TRUE(m.warnings.empty());
}

TEST(VitalsStripModel, FewerThanFiveValuesGiveNoSparklineTooltipOrGraph) {
    // Sample counts of 0, 1 and 4 all fall below five.
    for (size_t n : {0u, 1u, 4u}) {
        SCOPED_TRACE(n);
        for (const auto& cell : VitalsStripModel::make(status(), local(n), false).cells) {
            EXPECT_FALSE(cell.sparkline);
            EXPECT_TRUE(cell.tooltip.isEmpty());
            EXPECT_FALSE(cell.opensGraph);
        }
    }
    // Building a cell directly with no sparkline also leaves opensGraph false, even though the
    // last argument is false too.
    const auto absent =
        VitalsStripModel::cell(Vital::cpu, "CPU", "1%", Reading::calm, std::nullopt, {}, false);
    EXPECT_FALSE(absent.sparkline);
    EXPECT_FALSE(absent.opensGraph);
}

TEST(VitalsStripModel, LevelsColourTheValueAndTheSparkline) {
    {
        SCOPED_TRACE("CPU flat out for fifteen minutes");
        MachineStatus s = status();
        // The snapshot's own CPU history, 60 samples all at 85, sets the notice level while the
        // sparkline values still come from local(5).
        s.cpuHistory = std::vector<double>(60, 85);
        const auto& cpu = VitalsStripModel::make(s, local(5), false).cells[0];
        EXPECT_EQ(cpu.level, Reading::notice);
        EXPECT_EQ(cpu.valueColor, PaletteColor::glow);
        EXPECT_EQ(cpu.sparkline->color, PaletteColor::glow);
    }
    struct Memory {
        qint64 pressure;
        Reading level;
        std::optional<PaletteColor> color;
    };
    // Pressures 1 and 0 are calm with no colour, 2 is notice with glow and 4 is harm with alert.
    // The sparkline falls back to moonlight when no value colour is set.
    for (const Memory& c : std::vector<Memory>{{1, Reading::calm, std::nullopt},
                                               {2, Reading::notice, PaletteColor::glow},
                                               {4, Reading::harm, PaletteColor::alert},
                                               {0, Reading::calm, std::nullopt}}) {
        SCOPED_TRACE(c.pressure);
        MachineStatus s = status();
        s.ram.pressure = c.pressure;
        const auto& memory = VitalsStripModel::make(s, local(5), false).cells[1];
        EXPECT_EQ(memory.level, c.level);
        EXPECT_EQ(memory.valueColor, c.color);
        EXPECT_EQ(memory.sparkline->color, c.color.value_or(PaletteColor::moonlight));
    }
}

TEST(VitalsStripModel, HeatQuestionOnlyWhenWarmAndTheExplainerCanBeAsked) {
    struct Case {
        double temp;
        Reading level;
        bool question;
    };
    // 94 stays calm, and 95 and 110 are the notice and harm edges. The question appears only at a
    // non-calm level, and never on the CPU or Memory cells.
    for (const Case& c : std::vector<Case>{
             {94, Reading::calm, false}, {95, Reading::notice, true}, {110, Reading::harm, true}}) {
        SCOPED_TRACE(c.temp);
        MachineStatus s = status();
        s.temp = c.temp;
        const auto supported = VitalsStripModel::make(s, local(5), true);
        EXPECT_EQ(supported.cells[2].level, c.level);
        EXPECT_EQ(supported.cells[2].heatQuestion, c.question);
        EXPECT_FALSE(supported.cells[0].heatQuestion);
        EXPECT_FALSE(supported.cells[1].heatQuestion);
        // Where the on-device model cannot be asked, there is never a "?".
        EXPECT_FALSE(VitalsStripModel::make(s, local(5), false).cells[2].heatQuestion);
    }
}

TEST(VitalsStripModel, MissingReadingsTakeTheirFallbacks) {
    MachineStatus s = status();
    s.temp.reset();
    s.cpu.reset();
    const auto m = VitalsStripModel::make(s, local(5), true);
    // With temp reset, the Temp cell is dropped entirely.
    ASSERT_EQ(m.cells.size(), 2u);      // no temperature cell, so no heat question either
    EXPECT_EQ(m.cells[0].value, "17%"); // the monitor's value
    // A NaN cpu reading falls back to the monitor's 17% just as a missing one does.
    s.cpu = NAN;
    EXPECT_EQ(VitalsStripModel::make(s, local(5), true).cells[0].value, "17%");
    // With no reading, a NaN fallback shows "0%", and 2.5 rounds up to "3%".
    EXPECT_EQ(VitalsStripModel::cpuValue(MachineStatus{}, NAN), "0%");
    EXPECT_EQ(VitalsStripModel::cpuValue(MachineStatus{}, 2.5), "3%");
}

TEST(VitalsStripModel, WarningsForSwapFansAndDiskInThatOrder) {
    // The US English locale fixes the grouping separator in "2,400" and "5,200".
    LocaleGuard english(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* what;
        std::function<void(MachineStatus&)> change;
        std::vector<VitalsStripModel::Warning> warnings;
    };
    using W = VitalsStripModel::Warning;
    // 1 GB of swap is a quarter of 4 GB, under pressure: notice.
    const auto strainedSwap = [](MachineStatus& s, double gb) {
        // With a 4 GB total, pressure 2, and swap of 1.0 GB or more, the memory warning is a
        // notice. At 0.9 GB there is no warning.
        s.ram.total = 4;
        s.ram.pressure = 2;
        s.swapUsed = gb;
    };
    const std::vector<Case> cases = {
        {"nothing", [](MachineStatus&) {}, {}},
        {"0.9 GB swap", [&](MachineStatus& s) { strainedSwap(s, 0.9); }, {}},
        {"1.0 GB swap",
         [&](MachineStatus& s) { strainedSwap(s, 1.0); },
         {W{"memorychip", "1 GB swap in use", Reading::notice, PaletteColor::glow}}},
        {"swap without strain",
         [](MachineStatus& s) {
             // 3 GB of swap on 64 GB with the baseline pressure of 1 gives no warning.
             s.swapUsed = 3;
             s.ram.total = 64;
         },
         {}},
        {"critical memory",
         [](MachineStatus& s) {
             s.swapUsed = 6.4;
             // memoryCritical raises the swap warning to harm, and 6.4 GB shows as "6 GB".
             s.memoryCritical = true;
         },
         {W{"memorychip", "6 GB swap in use", Reading::harm, PaletteColor::alert}}},
        {"fans hard",
         [](MachineStatus& s) {
             // A second FanInfo field of 0.8 warns, 0.79 does not, and 0 rpm never warns even at
             // 1.
             s.fan = FanInfo{2400, 0.8};
         },
         {W{"fanblades", "Fans at 2,400 rpm", Reading::notice, PaletteColor::glow}}},
        {"fans under 0.8",
         [](MachineStatus& s) {
             s.fan = FanInfo{2400, 0.79};
         },
         {}},
        {"fans at 0 rpm",
         [](MachineStatus& s) {
             s.fan = FanInfo{0, 1};
         },
         {}},
        {"disk 25.0",
         [](MachineStatus& s) { s.diskFree = 25.0; },
         {W{"internaldrive", "25 GB free on disk", Reading::notice, PaletteColor::glow}}},
        {"disk 10.0",
         [](MachineStatus& s) { s.diskFree = 10.0; },
         {W{"internaldrive", "10 GB free on disk", Reading::harm, PaletteColor::alert}}},
        {"disk 25.5", [](MachineStatus& s) { s.diskFree = 25.5; }, {}},
        {"all three",
         [&](MachineStatus& s) {
             // The lambda sets disk first, yet the warnings still come out as memory, fans, then
             // disk. Disk is a notice at 25.0, harm at 10.0 or below, and silent at 25.5.
             s.diskFree = 3;
             s.fan = FanInfo{5200, 1};
             strainedSwap(s, 1.0);
         },
         {W{"memorychip", "1 GB swap in use", Reading::notice, PaletteColor::glow},
          W{"fanblades", "Fans at 5,200 rpm", Reading::notice, PaletteColor::glow},
          W{"internaldrive", "3 GB free on disk", Reading::harm, PaletteColor::alert}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineStatus s = status();
        c.change(s);
        const auto m = VitalsStripModel::make(s, local(5), false);
        // The size is asserted before the loop, so a count mismatch stops the test before it
        // indexes past the end.
        ASSERT_EQ(m.warnings.size(), c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_EQ(m.warnings[i].icon, c.warnings[i].icon);
            EXPECT_EQ(m.warnings[i].text, c.warnings[i].text);
            EXPECT_EQ(m.warnings[i].reading, c.warnings[i].reading);
            EXPECT_EQ(m.warnings[i].color, c.warnings[i].color);
        }
    }
}

// usedHistory becomes ramHistory. An emptied local temperature history replaces the snapshot's
// {50} with a present, empty list.
TEST(LocalVitals, HistoriesReplaceTheSnapshotsOwnEvenWhenEmpty) {
    MachineStatus s = status();
    s.cpuHistory = std::vector<double>{1, 2, 3};
    s.tempHistory = std::vector<double>{50};
    s.host = "Lab";
    LocalVitals v = local(2);
    v.temperatureHistory.clear();
    const MachineStatus out = v.withLocalHistories(s);
    EXPECT_EQ(out.cpuHistory, std::vector<double>(2, 20));
    EXPECT_EQ(out.ramHistory, std::vector<double>(2, 9));
    ASSERT_TRUE(out.tempHistory); // present and empty, never the old list
    EXPECT_TRUE(out.tempHistory->empty());
    // Only the three histories are swapped into the copy, so the equality proves that host and
    // every other field pass through unchanged.
    MachineStatus expected = s;
    expected.cpuHistory = out.cpuHistory;
    expected.ramHistory = out.ramHistory;
    expected.tempHistory = out.tempHistory;
    EXPECT_EQ(out, expected); // every other field as given
}

TEST(LocalVitals, TheModelPutsItsMonitorsHistoriesIntoASnapshot) {
    AppRig rig;
    MachineStatus s = status();
    // On a fresh AppRig, the model's monitors give a default LocalVitals, and merging it yields
    // three empty but present histories.
    const MachineStatus out = LocalVitals::read(*rig.model).withLocalHistories(s);
    // The monitors have not read yet: present, empty lists.
    ASSERT_TRUE(out.cpuHistory && out.ramHistory && out.tempHistory);
    EXPECT_TRUE(out.cpuHistory->empty());
    EXPECT_TRUE(out.ramHistory->empty());
    EXPECT_TRUE(out.tempHistory->empty());
    EXPECT_EQ(out.temp, s.temp);
    EXPECT_EQ(LocalVitals::read(*rig.model), LocalVitals{});
}
