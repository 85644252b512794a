// The Now page's view model: its items in order, the graph cells from the live histories, the
// waiting jobs, and the facts strip's texts and levels, with broken readings.

#include "ui/window/model/WindowNowModel.h"
#include "ui/panel/model/LocalVitals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Item = WindowNowModel::Item;
// A fixed US English locale keeps the expected texts exact, for example a fan speed of 5200
// written as "5,200" with a comma for grouping.
const QLocale english(QLocale::English, QLocale::UnitedStates);
// NaN stands for a broken monitor reading; the tests expect it to be treated like an absent
// reading, giving neither a fact nor a temperature cell.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The smallest snapshot the tests start from. Memory pressure 1 keeps the memory fact calm, and
// the critical case raises it to 4 to get harm.
MachineStatus snapshot() {
    MachineStatus s;
    s.host = QStringLiteral("Mac");
    s.ram.used = 12;
    s.ram.total = 32;
    s.ram.pressure = 1;
    return s;
}

// Builds three live histories of `samples` entries each, rising by one per sample: live(3) gives
// CPU 20,21,22, used memory 10,11,12 and temperature 50,51,52.
LocalVitals live(size_t samples) {
    LocalVitals v;
    for (size_t i = 0; i < samples; ++i) {
        v.cpuHistory.push_back(20 + double(i));
        v.usedHistory.push_back(10 + double(i));
        v.temperatureHistory.push_back(50 + double(i));
    }
    return v;
}

// The id doubles as the title, so the order of the waiting list can be checked by id alone.
Job job(const QString& id, Job::State state) {
    Job j;
    j.id = id;
    j.source = QStringLiteral("Claude Code");
    j.title = id;
    j.state = state;
    return j;
}

// Returns only the facts list, formatted with the English locale.
std::vector<WindowFactsModel::Fact> facts(const MachineStatus& s) {
    return WindowFactsModel::make(s, english).facts;
}

} // namespace

// Without a snapshot, a single reading line takes the place of the vitals and facts items, and no
// graph cells or facts are built even when live histories exist.
TEST(WindowNowModel, WithoutASnapshotTheReadingLineTakesThePlaceOfGraphsAndFacts) {
    const WindowNowModel m = WindowNowModel::make(std::nullopt, {}, live(5), english);
    EXPECT_EQ(m.items,
              (std::vector<Item>{Item::header, Item::attention, Item::waiting, Item::reading}));
    EXPECT_EQ(m.readingText, QStringLiteral("Reading this computer…"));
    EXPECT_TRUE(m.graphs.empty());
    EXPECT_TRUE(m.facts.facts.empty());

    // Once a snapshot arrives, the vitals and facts items replace the reading line in the same
    // position.
    const WindowNowModel withStatus = WindowNowModel::make(snapshot(), {}, live(5), english);
    EXPECT_EQ(withStatus.items, (std::vector<Item>{Item::header, Item::attention, Item::waiting,
                                                   Item::vitals, Item::facts}));

    // A snapshot with none of its optional fields: CPU and memory cells, the memory fact alone.
    const WindowNowModel bare = WindowNowModel::make(MachineStatus{}, {}, {}, english);
    // No temperature gives only two cells, and with no live samples the CPU cell is a placeholder.
    ASSERT_EQ(bare.graphs.size(), 2u);
    EXPECT_TRUE(bare.graphs[0].placeholder);
    ASSERT_EQ(bare.facts.facts.size(), 1u);
    EXPECT_EQ(bare.facts.facts[0].text, QStringLiteral("No swap in use"));
}

// Only jobs whose state is "needs you" wait for the person, and they keep their order from the
// given list.
TEST(WindowNowModel, OnlyJobsThatNeedThePersonWaitInRegistryOrder) {
    const std::vector<Job> visible = {job("a", Job::running()),
                                      job("b", Job::needsYou(Job::Reason::input)),
                                      job("c", Job::done()), job("d", Job::Failed{}),
                                      job("e", Job::needsYou(Job::Reason::permission))};
    // The waiting list is built the same way with or without a snapshot.
    for (const auto& status : {std::optional<MachineStatus>(), std::optional(snapshot())}) {
        const WindowNowModel m = WindowNowModel::make(status, visible, {}, english);
        ASSERT_EQ(m.waiting.size(), 2u);
        EXPECT_EQ(m.waiting[0].id, "b");
        EXPECT_EQ(m.waiting[1].id, "e");
        EXPECT_EQ(m.waitingTitle, QStringLiteral("Waiting for you"));
    }
    // A job with no state at all is not counted as waiting.
    Job noState = job("f", Job::running());
    noState.state.reset();
    EXPECT_TRUE(WindowNowModel::make(snapshot(), {job("a", Job::running()), noState}, {}, english)
                    .waiting.empty());
}

TEST(WindowNowModel, GraphCellsFollowTheTemperatureAndTheLiveHistoryLength) {
    MachineStatus s = snapshot();
    // The snapshot's own histories are long; the cells draw the monitors' live ones.
    s.cpuHistory = std::vector<double>(30, 40);
    s.ramHistory = std::vector<double>(30, 12);
    struct Case {
        std::optional<double> temp;
        size_t samples;
        std::vector<Vital> vitals;
        bool placeholders;
    };
    // A temperature cell appears only when the temperature is present and not NaN. Zero or one
    // sample gives placeholders, and from two samples on a real graph is drawn.
    const std::vector<Case> cases = {
        {std::nullopt, 5, {Vital::cpu, Vital::memory}, false},
        {notANumber, 5, {Vital::cpu, Vital::memory}, false},
        {61.5, 5, {Vital::cpu, Vital::memory, Vital::temperature}, false},
        {61.5, 0, {Vital::cpu, Vital::memory, Vital::temperature}, true},
        {61.5, 1, {Vital::cpu, Vital::memory, Vital::temperature}, true},
        {61.5, 2, {Vital::cpu, Vital::memory, Vital::temperature}, false},
    };
    for (const Case& c : cases) {
        s.temp = c.temp;
        const WindowNowModel m = WindowNowModel::make(s, {}, live(c.samples), english);
        std::vector<Vital> vitals;
        for (const auto& g : m.graphs) {
            vitals.push_back(g.vital);
            // Every cell is the compact sheet with a 130-pixel chart.
            EXPECT_TRUE(g.sheet.compact);
            EXPECT_EQ(g.sheet.chartHeight(), 130);
            EXPECT_EQ(g.sheet.values.size(), c.samples);
            EXPECT_FALSE(g.sheet.askLive); // the window never asks for live readings
            EXPECT_EQ(g.placeholder.has_value(), c.placeholders);
            if (g.placeholder) {
                EXPECT_EQ(*g.placeholder, vitalName(g.vital) + QStringLiteral(": no readings yet"));
            }
        }
        EXPECT_EQ(vitals, c.vitals) << c.samples;
    }
    // With one sample, the placeholder texts come in the fixed order CPU, memory, temperature.
    s.temp = 61.5;
    const auto cells = WindowNowModel::make(s, {}, live(1), english).graphs;
    EXPECT_EQ(*cells[0].placeholder, QStringLiteral("CPU: no readings yet"));
    EXPECT_EQ(*cells[1].placeholder, QStringLiteral("Memory: no readings yet"));
    EXPECT_EQ(*cells[2].placeholder, QStringLiteral("Temperature: no readings yet"));
}

TEST(WindowFactsModel, SwapFanAndDiskTextsAndLevels) {
    using F = WindowFactsModel::Fact;
    struct Case {
        const char* name;
        std::function<void(MachineStatus&)> set;
        std::vector<F> facts;
    };
    // The memory fact always comes first, because every snapshot has memory; this is its plain
    // form.
    const F noSwap{"memorychip", "No swap in use", Reading::calm};
    // Swap that is absent, zero, NaN or negative all reads as "No swap in use". Disk levels go
    // harm at 10 GB, notice at 25 GB and calm at 25.5 GB, which is shown rounded to 26.
    const std::vector<Case> cases = {
        {"swap absent", [](MachineStatus&) {}, {noSwap}},
        {"swap 0", [](MachineStatus& s) { s.swapUsed = 0; }, {noSwap}},
        {"swap 1.2",
         [](MachineStatus& s) { s.swapUsed = 1.2; },
         {{"memorychip", "1.2 GB swap in use", Reading::calm}}},
        {"swap NaN", [](MachineStatus& s) { s.swapUsed = notANumber; }, {noSwap}},
        {"swap negative", [](MachineStatus& s) { s.swapUsed = -3; }, {noSwap}},
        // Critical memory is harm even with no swap in use.
        {"critical, no swap",
         [](MachineStatus& s) { s.ram.pressure = 4; },
         {{"memorychip", "No swap in use", Reading::harm}}},
        {"fans stopped",
         [](MachineStatus& s) {
             // Zero rpm reads as stopped and stays calm.
             s.fan = FanInfo{0, 0};
         },
         {noSwap, {"fanblades", "Fans stopped", Reading::calm}}},
        {"fans negative",
         [](MachineStatus& s) {
             // A negative speed is shown the same as stopped, not as a negative number.
             s.fan = FanInfo{-40, 0};
         },
         {noSwap, {"fanblades", "Fans stopped", Reading::calm}}},
        {"fans grouped",
         [](MachineStatus& s) {
             // A load of 0.79 is still calm.
             s.fan = FanInfo{5200, 0.79};
         },
         {noSwap, {"fanblades", "Fans at 5,200 rpm", Reading::calm}}},
        {"fans at 0.8",
         [](MachineStatus& s) {
             // A load of 0.8 makes it notice even at 1 rpm, so the level comes from the load and
             // not from the speed.
             s.fan = FanInfo{1, 0.8};
         },
         {noSwap, {"fanblades", "Fans at 1 rpm", Reading::notice}}},
        {"fans load NaN",
         [](MachineStatus& s) {
             // A NaN load does not hide the fan fact; the level falls back to calm.
             s.fan = FanInfo{900, notANumber};
         },
         {noSwap, {"fanblades", "Fans at 900 rpm", Reading::calm}}},
        {"disk 10",
         [](MachineStatus& s) { s.diskFree = 10, s.diskTotal = 500; },
         {noSwap, {"internaldrive", "10 GB free of 500 GB on disk", Reading::harm}}},
        {"disk 25",
         [](MachineStatus& s) { s.diskFree = 25, s.diskTotal = 500; },
         {noSwap, {"internaldrive", "25 GB free of 500 GB on disk", Reading::notice}}},
        {"disk 25.5",
         [](MachineStatus& s) { s.diskFree = 25.5, s.diskTotal = 500; },
         {noSwap, {"internaldrive", "26 GB free of 500 GB on disk", Reading::calm}}},
        {"disk without total",
         [](MachineStatus& s) { s.diskFree = 120; },
         {noSwap, {"internaldrive", "120 GB free on disk", Reading::calm}}},
        // A broken reading is no reading: no "notANumber GB", no fact from a negative size.
        {"disk NaN",
         [](MachineStatus& s) { s.diskFree = notANumber, s.diskTotal = 500; },
         {noSwap}},
        {"disk negative", [](MachineStatus& s) { s.diskFree = -1; }, {noSwap}},
        {"disk total NaN",
         [](MachineStatus& s) { s.diskFree = 120, s.diskTotal = notANumber; },
         {noSwap, {"internaldrive", "120 GB free on disk", Reading::calm}}},
        {"all three",
         [](MachineStatus& s) {
             // Swap is shown with one decimal, so 2.24 becomes 2.2, and the three facts come in
             // the order memory, fan, disk.
             s.swapUsed = 2.24, s.fan = FanInfo{2400, 0.3}, s.diskFree = 412, s.diskTotal = 994;
         },
         {{"memorychip", "2.2 GB swap in use", Reading::calm},
          {"fanblades", "Fans at 2,400 rpm", Reading::calm},
          {"internaldrive", "412 GB free of 994 GB on disk", Reading::calm}}},
    };
    // Each case starts from a fresh snapshot, so one case's settings never carry into the next.
    for (const Case& c : cases) {
        MachineStatus s = snapshot();
        c.set(s);
        EXPECT_EQ(facts(s), c.facts) << c.name;
    }
}

TEST(WindowFactsModel, DecimalsStayInTheCLocaleWhileTheFanSpeedFollowsTheGivenOne) {
    MachineStatus s = snapshot();
    s.swapUsed = 1.5;
    s.fan = FanInfo{5200, 0.2};
    // Under the German locale the swap decimal still uses a point, while the rpm takes German
    // grouping with a dot.
    const auto german = WindowFactsModel::make(s, QLocale(QLocale::German, QLocale::Germany)).facts;
    EXPECT_EQ(german[0].text, QStringLiteral("1.5 GB swap in use"));
    EXPECT_EQ(german[1].text, QStringLiteral("Fans at 5.200 rpm"));
}

// Calm text has no colour of its own and keeps the default, while its icon is still coloured.
TEST(WindowFactsModel, ColoursByLevel) {
    EXPECT_EQ(WindowFactsModel::iconColor(Reading::calm), PaletteColor::moonText);
    EXPECT_EQ(WindowFactsModel::iconColor(Reading::notice), PaletteColor::glow);
    EXPECT_EQ(WindowFactsModel::iconColor(Reading::harm), PaletteColor::alert);
    EXPECT_EQ(WindowFactsModel::textColor(Reading::calm), std::nullopt);
    EXPECT_EQ(WindowFactsModel::textColor(Reading::notice), PaletteColor::glow);
    EXPECT_EQ(WindowFactsModel::textColor(Reading::harm), PaletteColor::alert);
}
