/*
 * Tests how ActivityTracker turns periodic Workload samples into activity, shown quiet minutes and
 * quiet events. A Harness moves a fake clock by each step's seconds, feeds the tracker and gathers
 * every event it returns; quiet minutes are read under the key "wt:" plus the title. A step is
 * active when cpu reaches 3, the io total rises by at least 262144, or the signature changes.
 * After enough active seconds, a long enough quiet spell yields one event.
 */
#include "process/ActivityTracker.h"

#include "agents/AgentActivity.h"

#include <gtest/gtest.h>

namespace {

// The default sample is an agent worktree with no cpu, a fixed io total and signature 7, so
// repeating it reads as quiet. Callers change cpu, io or signature to make a step active.
Workload agentGroup(double cpu = 0, uint64_t io = 1'000'000, int64_t signature = 7) {
    Workload w;
    w.kind = Workload::Kind::worktree;
    w.title = QStringLiteral("wt-a");
    w.hasAgent = true;
    w.cpu = cpu;
    w.io = io;
    w.signature = signature;
    return w;
}

// A tracker on a clock that the test moves.
struct Harness {
    ActivityTracker tracker;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(2'000'000, Qt::UTC);
    std::vector<ActivityTracker::QuietEvent> events;

    // The defaults, 300 s of work and 600 s of quiet, show up as 5 and 10 in the expected event.
    explicit Harness(double minWork = 300, double quietAfter = 600)
        : tracker(minWork, quietAfter, false) {}

    // The clock moves before update, so each sample's time and the elapsed seconds passed with it
    // agree.
    void step(const std::vector<Workload>& ws, double seconds = 15) {
        clock = clock.addMSecs(qint64(seconds * 1000));
        auto got = tracker.update(ws, clock, seconds);
        events.insert(events.end(), got.begin(), got.end());
    }
    void repeat(int n, const Workload& w, double seconds = 15) {
        for (int i = 0; i < n; ++i)
            step({w}, seconds);
    }
    // Empty when the tracker shows no quiet spell under the key.
    std::optional<int> quiet(const QString& key = QStringLiteral("wt:wt-a")) const {
        auto it = tracker.quietMinutes().find(key);
        if (it == tracker.quietMinutes().end()) return std::nullopt;
        return it->second;
    }
};

} // namespace

TEST(ActivityTracker, WhatCountsAsActivity) {
    struct Case {
        const char* label;
        double cpu;
        int64_t ioDelta;
        bool newSignature;
        bool active;
    };
    const Case cases[] = {
        {"disk +262143", 0, 262'143, false, false},
        {"disk +262144", 0, 262'144, false, true},
        {"cpu 2.99", 2.99, 0, false, false},
        {"cpu 3.0", 3.0, 0, false, true},
        {"disk total went down", 0, -500'000, false, false},
        {"disk down as a process left", 0, -500'000, true, true},
        {"process joined, nothing else", 0, 0, true, true},
    };
    // Each case first sights the group and makes one active step, whose 15 s meets minWork 15.
    // Eight quiet steps of 15 s then show 2 minutes, and the case's step clears that display only
    // if it counts as active. A falling disk total counts only alongside a new signature.
    for (const Case& c : cases) {
        // Worked enough, then two quiet minutes: the quiet spell shows until activity ends it.
        Harness h(15, 100000);
        h.step({agentGroup()});
        h.step({agentGroup(100)});
        h.repeat(8, agentGroup());
        ASSERT_EQ(h.quiet(), 2) << c.label;
        h.step({agentGroup(c.cpu, uint64_t(1'000'000 + c.ioDelta), c.newSignature ? 8 : 7)});
        EXPECT_EQ(h.quiet().has_value(), !c.active) << c.label;
    }
}

// The first sighting has no earlier sample to compare with, so its busy cpu adds no work. Only the
// second busy step adds 15 s.
TEST(ActivityTracker, FirstSightingIsNeitherActiveNorQuiet) {
    Harness once(15, 100000);
    once.step({agentGroup(100)});
    once.repeat(20, agentGroup());
    EXPECT_FALSE(once.quiet()); // the busy first sighting gathered no work

    Harness twice(15, 100000);
    twice.step({agentGroup(100)});
    twice.step({agentGroup(100)}); // active: adds its 15 seconds
    twice.repeat(8, agentGroup());
    EXPECT_EQ(twice.quiet(), 2);
}

// After 300 s of work, 119 s of quiet shows nothing; one more second reaches 120 s, shown as 2
// minutes.
TEST(ActivityTracker, QuietMinutesShowFromTwoMinutes) {
    Harness h;
    h.step({agentGroup()});
    h.repeat(20, agentGroup(50)); // 300 s of work
    h.step({agentGroup()}, 119);
    EXPECT_FALSE(h.quiet());
    h.step({agentGroup()}, 1);
    EXPECT_EQ(h.quiet(), 2);
}

// 39 quiet steps of 15 s make 585 s, and the 40th reaches 600 s and fires once. The next 100 steps
// add 1500 s: 2100 s, shown as 35 minutes.
TEST(ActivityTracker, OneEventPerQuietSpellAfterEnoughWork) {
    Harness h;
    h.step({agentGroup()});
    h.repeat(20, agentGroup(50)); // 300 s of work
    h.repeat(39, agentGroup());   // 585 s quiet
    EXPECT_TRUE(h.events.empty());
    h.step({agentGroup()}); // 600 s
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0], (ActivityTracker::QuietEvent{"wt:wt-a", "wt-a", 5, 10}));
    h.repeat(100, agentGroup());
    EXPECT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.quiet(), 35); // still shown after the event

    // New activity re-arms, but only another full stretch of work can fire again.
    h.repeat(19, agentGroup(50));
    // 19 active steps give only 285 s of work since the event, so 900 s of quiet fires nothing.
    h.repeat(60, agentGroup());
    EXPECT_EQ(h.events.size(), 1u);
    h.repeat(1, agentGroup(50)); // 300 s since the event
    h.repeat(40, agentGroup());
    EXPECT_EQ(h.events.size(), 2u);
}

// One update without the group drops its history: the 300 s of work is forgotten, and the next
// sighting starts again as a first sighting.
TEST(ActivityTracker, AGroupThatVanishesStartsOver) {
    Harness h;
    h.step({agentGroup()});
    h.repeat(20, agentGroup(50));
    h.step({}); // gone for one update
    h.step({agentGroup()});
    h.repeat(60, agentGroup());
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(h.quiet());
}

// A group without an agent gets no entry, even after busy steps followed by quiet far past
// quietAfter 30.
TEST(ActivityTracker, GroupsWithoutAnAgentAreNotTracked) {
    Harness h(15, 30);
    Workload app = agentGroup(100);
    app.hasAgent = false;
    app.kind = Workload::Kind::app;
    for (int i = 0; i < 50; ++i) {
        app.cpu = i < 10 ? 100 : 0;
        h.step({app});
    }
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(h.tracker.quietMinutes().empty());
}

// selfTest is expected to print eight lines to stdout with no FAIL among them; the captured text
// is shown if it reports failure.
TEST(ActivityTracker, SelfTestPasses) {
    testing::internal::CaptureStdout();
    const bool ok = ActivityTracker::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 8);
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
}

TEST(ActivityTracker, RecordsSightingsOfAgentsWithoutTranscripts) {
    const QString aiderRoot = QStringLiteral("/nowhere/activity-test/aider-wt");
    const QString claudeRoot = QStringLiteral("/nowhere/activity-test/claude-wt");
    auto group = [](const QString& title, const QString& root, const QString& agent, double cpu) {
        Workload w = agentGroup(cpu);
        w.title = title;
        w.root = root;
        w.agents = {agent};
        return w;
    };
    // Unlike the Harness's tracker, this default one writes sightings to AgentActivity::shared().
    // An active step records the time for the aider root, and a later quiet step leaves that time
    // unchanged.
    ActivityTracker tracker; // publishes, as the sampler's does
    QDateTime t = QDateTime::fromSecsSinceEpoch(3'000'000, Qt::UTC);
    auto both = [&](double cpu) {
        return std::vector<Workload>{group("aider-wt", aiderRoot, "aider", cpu),
                                     group("claude-wt", claudeRoot, "claude", cpu)};
    };
    tracker.update(both(50), t, 15); // first sighting: not active
    EXPECT_FALSE(AgentActivity::shared().lastActive(aiderRoot));
    t = t.addSecs(15);
    tracker.update(both(50), t, 15);
    EXPECT_EQ(AgentActivity::shared().lastActive(aiderRoot), t);
    EXPECT_FALSE(AgentActivity::shared().lastActive(claudeRoot)); // Claude keeps transcripts

    const QDateTime active = t;
    t = t.addSecs(15);
    tracker.update(both(0), t, 15); // quiet: the sighting stays as it was
    EXPECT_EQ(AgentActivity::shared().lastActive(aiderRoot), active);

    t = t.addSecs(15);
    // The update without the aider group removes its recorded sighting.
    tracker.update({group("claude-wt", claudeRoot, "claude", 0)}, t, 15);
    EXPECT_FALSE(AgentActivity::shared().lastActive(aiderRoot)); // its group is gone
}
