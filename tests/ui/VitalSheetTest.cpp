/*
 * Checks how VitalSheet::make turns one MachineStatus snapshot into the VitalHistorySheetModel for
 * the CPU, memory or temperature vital: its title, symbol, history, value format, threshold marks,
 * contributor rows and heading, icons and live-reading hooks. It also checks the MachineStatus
 * helpers whose results the sheet copies unchanged: memoryIncludesSwap, cpuOverHistory and
 * usageIcons. The helpers in the anonymous namespace build apps, memory-list processes and a
 * ready-to-go snapshot. Every make call gets the fixed clock kNow, so the freshness checks never
 * depend on the real time.
 */
#include "ui/panel/model/VitalSheet.h"
#include "record/MachineStatus.h"

#include <gtest/gtest.h>

namespace {

// Fixed "now" for every sheet; fresh()'s time stamp is 30 seconds before it.
const QDateTime kNow = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

// An app with a single process whose lead is its own title; the icon is absent unless given.
AppInfo app(const QString& title, qint64 cpu, double gb, std::optional<QString> icon = {}) {
    AppInfo a;
    a.title = title;
    a.cpu = cpu;
    a.gb = gb;
    a.procs = 1;
    a.lead = title;
    a.icon = icon;
    return a;
}

// An entry of the memory list, which carries only a name and a size in GB.
MachineStatus::RAM::Proc proc(const QString& name, double gb) {
    MachineStatus::RAM::Proc p;
    p.name = name;
    p.gb = gb;
    return p;
}

// A snapshot that may go live: new enough, just made, with a live flag.
MachineStatus fresh() {
    // Build 8 is the lowest build that gets a live request in the cases below, since build 7 gets
    // none. The three histories have different lengths (3, 2 and 4), so each vital's check can
    // tell which one it was given. A total of 16 GB places memory's mark at 16.
    MachineStatus s;
    s.build = 8;
    s.ts = "2024-05-01T11:59:30Z";
    s.live = true;
    s.cpu = 42;
    s.cpuHistory = std::vector<double>{10, 20, 30};
    s.ramHistory = std::vector<double>{8, 8.5};
    s.tempHistory = std::vector<double>{60, 61, 62, 63};
    s.ram.total = 16;
    return s;
}

// Reduces rows to their titles, so that an order can be compared as a list of names.
std::vector<QString> titles(const std::vector<ProcessRow>& rows) {
    std::vector<QString> out;
    for (const ProcessRow& r : rows)
        out.push_back(r.title);
    return out;
}

} // namespace

TEST(VitalSheet, EachVitalGetsItsTitleSymbolFormatHistoryAndMarks) {
    MachineStatus s = fresh();
    s.temp = 71;
    // An empty sink means no live hooks, so this test sees only the static parts of each sheet.
    const auto cpu = VitalSheet::make(Vital::cpu, s, {}, kNow);
    EXPECT_EQ(cpu.title, "CPU");
    EXPECT_EQ(cpu.icon, "cpu");
    EXPECT_EQ(cpu.values, (std::vector<double>{10, 20, 30}));
    // Whole percent, rounded: 45.4 shows as "45%".
    EXPECT_EQ(cpu.formatted(45.4), "45%");
    EXPECT_EQ(cpu.color, PaletteColor::moonlight);
    EXPECT_DOUBLE_EQ(cpu.secondsPerSample, 15);
    EXPECT_EQ(cpu.contributorsTitle, "Using the most CPU now");
    ASSERT_EQ(cpu.marks.size(), 1u);
    EXPECT_EQ(cpu.marks[0], (VitalHistorySheetModel::ThresholdMark{85, Reading::notice,
                                                                   "flat out (85% for 15 min)"}));
    EXPECT_FALSE(cpu.compact);

    const auto memory = VitalSheet::make(Vital::memory, s, {}, kNow);
    EXPECT_EQ(memory.title, "Memory");
    EXPECT_EQ(memory.icon, "memorychip");
    EXPECT_EQ(memory.values, (std::vector<double>{8, 8.5}));
    EXPECT_EQ(memory.formatted(12.34), "12.3 GB");
    // Memory has no per-sample top history, no averages and no icons, unlike CPU.
    EXPECT_FALSE(memory.topHistory);
    EXPECT_TRUE(memory.overall.empty());
    EXPECT_TRUE(memory.icons.empty());
    // Memory's single harm mark sits at the installed total, here ram.total = 16.
    EXPECT_EQ(memory.marks, (std::vector<VitalHistorySheetModel::ThresholdMark>{
                                {16, Reading::harm, "all its memory"}}));

    const auto temp = VitalSheet::make(Vital::temperature, s, {}, kNow);
    EXPECT_EQ(temp.title, "Temperature");
    EXPECT_EQ(temp.formatted(71.4), "71°");
    EXPECT_EQ(temp.values.size(), 4u);
    EXPECT_EQ(temp.contributorsTitle, "What's heating it now");
    EXPECT_EQ(temp.marks, (std::vector<VitalHistorySheetModel::ThresholdMark>{
                              {95, Reading::notice, "warm"}, {110, Reading::harm, "too hot"}}));

    // A history the snapshot lacks is empty.
    const auto bare = VitalSheet::make(Vital::temperature, MachineStatus{}, {}, kNow);
    EXPECT_TRUE(bare.values.empty());
}

// A thermal state, when present, decides the symbol. Without one, only a temperature strictly
// above 110 shows the flame: 110.0 keeps the thermometer and 110.5 does not. State 1 at 115
// degrees still shows the thermometer, while state 2 at 40 degrees shows the flame.
TEST(VitalSheet, TemperatureSymbolFollowsTheThermalStateWhenThereIsOne) {
    struct Case {
        std::optional<qint64> thermal;
        std::optional<double> temp;
        const char* icon;
    };
    for (const Case& c : std::vector<Case>{{1, 115, "thermometer.variable"},
                                           {std::nullopt, 110.0, "thermometer.variable"},
                                           {std::nullopt, 110.5, "flame.fill"},
                                           {2, 40, "flame.fill"},
                                           {3, std::nullopt, "flame.fill"},
                                           {std::nullopt, std::nullopt, "thermometer.variable"}}) {
        MachineStatus s;
        s.thermal = c.thermal;
        s.temp = c.temp;
        // -1 stands for a missing value in the failure message.
        EXPECT_EQ(VitalSheet::make(Vital::temperature, s, {}, kNow).icon, c.icon)
            << (c.thermal ? *c.thermal : -1) << " " << (c.temp ? *c.temp : -1);
    }
}

// For CPU and temperature, only apps with CPU above 0 are listed, busiest first, and ties keep the
// input order (Editor before Build, both at 20). Memory merges the apps with the memory list and
// sorts them by GB: Idle and Heavy (3.0, in input order), Browser 2.0, postgres 1.5, Editor 1.0,
// Build 0.5.
TEST(VitalSheet, ContributorsBusyByCpuOrHeavyByMemoryInAStableOrder) {
    MachineStatus s = fresh();
    s.apps =
        std::vector<AppInfo>{app("Idle", 0, 3.0), app("Editor", 20, 1.0), app("Browser", 35, 2.0),
                             app("Build", 20, 0.5), app("Heavy", 0, 3.0)};
    s.ram.top = {proc("postgres", 1.5)};
    EXPECT_EQ(titles(VitalSheet::make(Vital::cpu, s, {}, kNow).contributors),
              (std::vector<QString>{"Browser", "Editor", "Build"}));
    EXPECT_EQ(titles(VitalSheet::make(Vital::temperature, s, {}, kNow).contributors),
              (std::vector<QString>{"Browser", "Editor", "Build"}));
    // Memory rows keep the rows without CPU (the memory list's, and those at 0 %).
    EXPECT_EQ(titles(VitalSheet::make(Vital::memory, s, {}, kNow).contributors),
              (std::vector<QString>{"Idle", "Heavy", "Browser", "postgres", "Editor", "Build"}));
}

// With a swap reading, 1.0 GB counts as swap in use and 0.9 GB does not. Without one, the heaviest
// processes must add up to more than the total: 5 + 3.5 = 8.5 of 8 counts, while exactly 8 of 8
// does not. No reading, no total and no processes count as no swap.
TEST(VitalSheet, MemoryHeadingNamesSwapWhenTheHeaviestClaimMoreThanInstalled) {
    struct Case {
        const char* what;
        std::optional<double> swap;
        double total;
        std::vector<double> top;
        bool includesSwap;
    };
    for (const Case& c : std::vector<Case>{
             {"0.9 GB swap, 7 of 16", 0.9, 16, {4, 3}, false},
             {"1.0 GB swap", 1.0, 16, {4, 3}, true},
             {"no swap reading, 8.5 of 8", std::nullopt, 8, {5, 3.5}, true},
             {"exactly the installed memory", std::nullopt, 8, {5, 3}, false},
             {"nothing known", std::nullopt, 0, {}, false},
         }) {
        SCOPED_TRACE(c.what);
        MachineStatus s;
        s.swapUsed = c.swap;
        s.ram.total = c.total;
        for (double gb : c.top)
            s.ram.top.push_back(proc("p", gb));
        EXPECT_EQ(s.memoryIncludesSwap(), c.includesSwap);
        // The heading carries the swap note exactly when memoryIncludesSwap is true.
        EXPECT_EQ(VitalSheet::make(Vital::memory, s, {}, kNow).contributorsTitle,
                  c.includesSwap ? "Using the most memory now · includes memory moved to swap"
                                 : "Using the most memory now");
    }
}

// Each name's CPU is summed over every sample and divided by the number of samples, with a missing
// entry counting as 0. For example, a = (50 + 30) / 2 = 40 and b = (10 + 0) / 2 = 5. The results
// are ordered by average, highest first. The averages carry no third field, even when a sample has
// one.
TEST(VitalSheet, CpuOverHistoryAveragesOverEverySample) {
    MachineStatus s;
    // Neither a missing top list nor an empty one yields any averages.
    EXPECT_TRUE(s.cpuOverHistory().empty());
    s.cpuTop = std::vector<TopSample>{};
    EXPECT_TRUE(s.cpuOverHistory().empty());

    s.cpuTop = std::vector<TopSample>{{{"a", "b"}, {50, 10}, std::vector<double>{9, 9}},
                                      {{"a"}, {30}, std::nullopt}};
    EXPECT_EQ(s.cpuOverHistory(),
              (std::vector<CPUUse>{{"a", 40, std::nullopt}, {"b", 5, std::nullopt}}));
    // A CPU list shorter than its names counts the missing ones as 0 %.
    s.cpuTop =
        std::vector<TopSample>{{{"a", "b", "c"}, {60}, std::nullopt}, {{"c"}, {20}, std::nullopt}};
    // a = (60 + 0) / 2 = 30, c = (0 + 20) / 2 = 10, b = 0. So c comes before b, although b is
    // named first.
    EXPECT_EQ(s.cpuOverHistory(),
              (std::vector<CPUUse>{
                  {"a", 30, std::nullopt}, {"c", 10, std::nullopt}, {"b", 0, std::nullopt}}));
    // The CPU sheet copies both the averages and the raw samples unchanged.
    const auto sheet = VitalSheet::make(Vital::cpu, s, {}, kNow);
    EXPECT_EQ(sheet.overall, s.cpuOverHistory());
    EXPECT_EQ(sheet.topHistory, s.cpuTop);
}

// Running apps with an icon add their title; a later app with the same title replaces an earlier
// one, so "node" gets the second icon. For "Node Runner", the first app's name, the map holds the
// day's usage icon. Entries without an icon ("Quiet", "Unlisted") add nothing.
TEST(VitalSheet, UsageIconsLetTheDaysItemsWinOverRunningApps) {
    MachineStatus s;
    EXPECT_TRUE(s.usageIcons().empty());

    AppInfo named = app("node", 10, 1, QString("com.example.first"));
    named.appName = "Node Runner";
    AppInfo later = app("node", 10, 1, QString("com.example.second"));
    AppInfo noIcon = app("Quiet", 1, 1);
    noIcon.appName = "Quiet App";
    s.apps = std::vector<AppInfo>{named, later, noIcon};
    UsageDay day;
    day.items = {UsageDay::Item{"Node Runner", 1, 0, 1, QString("com.example.usage")},
                 UsageDay::Item{"Unlisted", 1, 0, 1, std::nullopt}};
    s.usage = day;
    EXPECT_EQ(s.usageIcons(), (std::map<QString, QString>{{"node", "com.example.second"},
                                                          {"Node Runner", "com.example.usage"}}));
    // CPU and temperature sheets carry these icons; memory never does (see the first test).
    EXPECT_EQ(VitalSheet::make(Vital::cpu, s, {}, kNow).icons, s.usageIcons());
    EXPECT_EQ(VitalSheet::make(Vital::temperature, s, {}, kNow).icons, s.usageIcons());
}

// A live request exists only with a sink, a build of at least 8 and a snapshot that is not silent.
// A time stamp 91 seconds before kNow is silent; 30 seconds is not, and a missing stamp never is.
// isLive also needs a sink, a live flag and a non-silent snapshot, but it ignores the build. The
// memory sheet never goes live.
TEST(VitalSheet, LiveReadingsOnlyWithASinkAndAFreshNewEnoughSnapshot) {
    std::vector<QString> sent;
    const VitalSheet::CommandSink sink = [&](const QString& command) { sent.push_back(command); };

    struct Case {
        const char* what;
        std::function<void(MachineStatus&)> change;
        bool withSink;
        bool asks, live;
    };
    const std::vector<Case> cases = {
        {"fresh, build 8, live", [](MachineStatus&) {}, true, true, true},
        {"no sink", [](MachineStatus&) {}, false, false, false},
        {"build 7", [](MachineStatus& s) { s.build = 7; }, true, false, true},
        {"no build", [](MachineStatus& s) { s.build.reset(); }, true, false, true},
        {"silent", [](MachineStatus& s) { s.ts = "2024-05-01T11:58:29Z"; }, true, false, false},
        {"no time stamp is not silent", [](MachineStatus& s) { s.ts.reset(); }, true, true, true},
        {"not live", [](MachineStatus& s) { s.live = false; }, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineStatus s = fresh();
        c.change(s);
        for (Vital v : {Vital::cpu, Vital::temperature}) {
            sent.clear();
            const auto sheet = VitalSheet::make(v, s, c.withSink ? sink : nullptr, kNow);
            EXPECT_EQ(bool(sheet.askLive), c.asks);
            EXPECT_EQ(sheet.isLive, c.live);
            // Calling an absent request is expected to do nothing, so the call needs no guard.
            sheet.askLive();
            // A request sends the single command "/live" through the sink.
            EXPECT_EQ(sent, c.asks ? std::vector<QString>{"/live"} : std::vector<QString>{});
        }
        const auto memory = VitalSheet::make(Vital::memory, s, c.withSink ? sink : nullptr, kNow);
        EXPECT_FALSE(memory.askLive);
        EXPECT_FALSE(memory.isLive);
        EXPECT_FALSE(memory.liveValue);
    }

    // The CPU sheet reads the snapshot's value as live whenever a sink is given and live runs.
    MachineStatus s = fresh();
    // The live value is the snapshot's cpu (42). It needs both a sink and the live flag, and the
    // temperature sheet gets none here.
    EXPECT_EQ(VitalSheet::make(Vital::cpu, s, sink, kNow).liveValue, 42.0);
    EXPECT_FALSE(VitalSheet::make(Vital::cpu, s, {}, kNow).liveValue);
    EXPECT_FALSE(VitalSheet::make(Vital::temperature, s, sink, kNow).liveValue);
    s.live = false;
    EXPECT_FALSE(VitalSheet::make(Vital::cpu, s, sink, kNow).liveValue);
}
