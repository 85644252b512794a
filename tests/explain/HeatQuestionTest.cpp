// The heat question: the facts of a snapshot, line by line.

#include "explain/HeatQuestion.h"
#include "record/MachineStatus.h"

#include <gtest/gtest.h>
#include <QFile>

namespace {

// Builds MachineStatus values and checks the facts text of a HeatQuestion made from each: one line
// per fact present, joined by newlines, in a fixed order. The memory-pressure line appears in
// every case here. calm() gives a status whose only line is memory pressure normal, so a test can
// set one field and expect exactly one more line; lines() splits the text for checks line by line.
// The last test ties equality and hash to the facts.
MachineStatus calm() {
    MachineStatus s;
    s.ram.pressure = 1;
    return s;
}

AppInfo app(const char* title, qint64 cpu, std::optional<QString> tool = std::nullopt,
            std::optional<QString> pkg = std::nullopt) {
    AppInfo a;
    a.title = QString::fromLatin1(title);
    a.cpu = cpu;
    a.tool = tool;
    a.pkg = pkg;
    return a;
}

QStringList lines(const MachineStatus& s) {
    // Splits on '\n', so a text of one line gives one element.
    return HeatQuestion(s).facts.split(u'\n');
}

} // namespace

TEST(HeatQuestionTest, OnlyTheRAMRecordGivesOneLine) {
    // The fixture holds only the required fields; its folder comes from the build's
    // TOLVENOR_TEST_FIXTURES.
    QFile f(QStringLiteral(TOLVENOR_TEST_FIXTURES "/status-required.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::optional<MachineStatus> decoded = MachineStatus::decode(f.readAll());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(HeatQuestion(*decoded).facts, "Memory pressure: normal.");

    const struct {
        qint64 pressure;
        const char* level;
    } cases[] = {{0, "normal"}, {1, "normal"},   {2, "raised"},
                 {3, "raised"}, {4, "critical"}, {9, "critical"}};
    // Pressure 0 and 1 read normal, 2 and 3 raised, 4 and up critical.
    for (const auto& c : cases) {
        MachineStatus s;
        s.ram.pressure = c.pressure;
        EXPECT_EQ(HeatQuestion(s).facts, QStringLiteral("Memory pressure: %1.").arg(c.level));
    }
}

TEST(HeatQuestionTest, AFullSnapshot) {
    MachineStatus s = calm();
    s.temp = 88.5; // an exact half rounds to even, as printf does
    s.thermal = 2;
    // 0.457 of the range shows as 45%: cut, not rounded.
    s.fan = FanInfo{4100, 0.457};
    // Sizes and percents also round halves to even: 62.5 shows 62%, and 2.5 GB of swap shows 2 GB.
    s.cpu = 62.5;
    // node has a package, so it shows by title with the package; Xcode's tool equals its title.
    s.apps = std::vector<AppInfo>{app("node", 150, "Node", "shop-web"), app("Xcode", 40, "Xcode")};
    s.ram.pressure = 2;
    s.swapUsed = 2.5;
    s.lidClosed = true;
    s.battery = MachineStatus::Battery{41, false};
    // Agents are given as a count, here 2.
    s.agents = {"Claude Code", "Codex"};
    CauseInfo cause;
    cause.name = "node";
    cause.pkg = "shop-web";
    cause.dir = "~/code/shop";
    // 1.46 cores shows as about 1.5.
    cause.cores = 1.46;
    // A busy cause gives "The busiest single process" line; a memory cause gives "Holding the most
    // memory" instead.
    cause.reasons = {"heat", "busy"};
    s.cause = cause;
    EXPECT_EQ(HeatQuestion(s).facts,
              "Chip temperature: 88 \u00b0C.\n"
              "macOS thermal state: serious (macOS is slowing the CPU down to cool it).\n"
              "Fans: 4100 rpm, 45% of their range.\n"
              "Whole-Mac CPU: 62%.\n"
              "Busiest processes (percent of one CPU core; 100% = a full core): node (package "
              "shop-web) 150%, Xcode 40%.\n"
              "Memory pressure: raised.\n"
              "Swap in use: 2 GB.\n"
              "The lid is closed.\n"
              "Running on battery, 41%.\n"
              "AI coding agents working: 2.\n"
              "The busiest single process: node (package shop-web), running in ~/code/shop, "
              "using about 1.5 CPU cores.");
}

TEST(HeatQuestionTest, ThermalStates) {
    const struct {
        qint64 thermal;
        const char* line; // none for a value outside 0 to 3
    } cases[] = {
        {0, "macOS thermal state: nominal."},
        {1, "macOS thermal state: fair (warm; fans ramping up)."},
        {3, "macOS thermal state: critical."},
        {4, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thermal);
        MachineStatus s = calm();
        s.thermal = c.thermal;
        const QStringList l = lines(s);
        if (c.line)
            EXPECT_EQ(l, (QStringList{c.line, "Memory pressure: normal."}));
        else
            EXPECT_EQ(l, QStringList{"Memory pressure: normal."});
    }
}

TEST(HeatQuestionTest, BusiestApps) {
    MachineStatus s = calm();
    // Sorted by CPU, high to low, and cut to four: b 90, d 50, f 20, c 10; a at 8 and e at 7 fall
    // outside.
    s.apps = std::vector<AppInfo>{app("a", 8),  app("b", 90), app("c", 10),
                                  app("d", 50), app("e", 7),  app("f", 20)};
    EXPECT_EQ(lines(s).front(), "Busiest processes (percent of one CPU core; 100% = a full core): "
                                "b 90%, d 50%, f 20%, c 10%.");

    // Equal values keep their order; 4% or less never shows.
    s.apps = std::vector<AppInfo>{app("x", 5), app("y", 5), app("z", 4)};
    EXPECT_EQ(lines(s).front(), "Busiest processes (percent of one CPU core; 100% = a full core): "
                                "x 5%, y 5%.");
    s.apps = std::vector<AppInfo>{app("x", 4), app("y", 0)};
    // Only 4% and 0% remain, so no apps line is written at all.
    EXPECT_EQ(lines(s).size(), 1);
    s.apps = std::vector<AppInfo>{};
    EXPECT_EQ(lines(s).size(), 1);

    // A top four that holds a light app drops it, and does not reach for a fifth.
    s.apps =
        std::vector<AppInfo>{app("a", 50), app("b", 40), app("c", 30), app("d", 3), app("e", 2)};
    EXPECT_EQ(lines(s).front(), "Busiest processes (percent of one CPU core; 100% = a full core): "
                                "a 50%, b 40%, c 30%.");
}

TEST(HeatQuestionTest, ConditionalLines) {
    const struct {
        const char* name;
        std::function<void(MachineStatus&)> set;
        const char* line; // none: only the memory line
    } cases[] = {
        {"swap under 1 GB", [](MachineStatus& s) { s.swapUsed = 0.9; }, nullptr},
        {"swap of 1 GB", [](MachineStatus& s) { s.swapUsed = 1.0; }, "Swap in use: 1 GB."},
        {"on mains",
         [](MachineStatus& s) {
             // On mains no battery line is written.
             s.battery = MachineStatus::Battery{80, true};
         },
         nullptr},
        {"lid open", [](MachineStatus& s) { s.lidClosed = false; }, nullptr},
        {"no agents", [](MachineStatus& s) { s.agents = {}; }, nullptr},
        {"fan cut, not rounded",
         [](MachineStatus& s) {
             // 0.999 shows as 99%, not 100%.
             s.fan = FanInfo{1200, 0.999};
         },
         "Fans: 1200 rpm, 99% of their range."},
        {"app labelled by tool",
         [](MachineStatus& s) { s.apps = std::vector{app("node", 30, "Vite")}; },
         "Busiest processes (percent of one CPU core; 100% = a full core): Vite 30%."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MachineStatus s = calm();
        c.set(s);
        const QStringList l = lines(s);
        EXPECT_TRUE(l.contains("Memory pressure: normal."));
        if (c.line) {
            EXPECT_EQ(l.size(), 2);
            EXPECT_TRUE(l.contains(c.line));
        } else {
            EXPECT_EQ(l.size(), 1);
        }
    }
}

TEST(HeatQuestionTest, MemoryCulprit) {
    MachineStatus s = calm();
    CauseInfo cause;
    cause.name = "node";
    cause.reasons = {"memory", "heat"};
    // Sizes round to nearest: 6.4 shows 6, 3.5 shows 4 and 2.9 shows 3; a member with no label
    // shows only its size.
    cause.count = 3;
    cause.gb = 6.4;
    cause.members = std::vector<CauseMember>{{"node", 3.5, "shop · main"}, {"node", 2.9, {}}};
    s.cause = cause;
    EXPECT_EQ(lines(s).last(),
              "Holding the most memory: node \u00d73, 6 GB in all (shop · main 4 GB; 3 GB).");

    // One member: no parenthesis; a count of 1: the bare name; no size: no total.
    cause.members = std::vector<CauseMember>{{"node", 3.5, "shop · main"}};
    cause.count = 1;
    cause.gb.reset();
    s.cause = cause;
    // Count 1 drops the ×, a single member drops the parenthesis, and no size drops the total.
    EXPECT_EQ(lines(s).last(), "Holding the most memory: node.");
}

TEST(HeatQuestionTest, SameFactsSameQuestion) {
    MachineStatus a = calm();
    a.temp = 70;
    MachineStatus b = a;
    // The same facts make equal questions with equal hashes.
    EXPECT_EQ(HeatQuestion(a), HeatQuestion(b));
    EXPECT_EQ(HeatQuestion(a).hash(), HeatQuestion(b).hash());
    // One degree apart makes a different question.
    b.temp = 71;
    EXPECT_NE(HeatQuestion(a), HeatQuestion(b));
}
