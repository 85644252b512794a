// The panel's gallery states: their order, what each leaves in the model, the snapshots they
// show, and that applying them in any order gives the same model.

#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "explain/DiagnosisEngine.h"
#include "gallery/GalleryCard.h"
#include "FixtureDump.h"
#include "GalleryRig.h"
#include "jobs/JobRegistry.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "platform/Defaults.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/model/PanelFixtures.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/PanelVitalGraph.h"
#include "ui/panel/model/ThisMac.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Key under which the panel's view builder is registered. `show()` installs a recording builder
// under it, and the destructor empties it again.
const QString kPanel = QString::fromLatin1(StateGallery::ViewKind::panel);

// What the panel builder was asked to show, recorded by a stand-in builder.
struct Shown {
    MachineStatus status;
    // Defaults to the Now tab only until `show()` fills it from the request's tab.
    PanelTab tab = PanelTab::now;
};

// Each test gets a fresh GalleryRig, so the model starts anew. The gallery's view registry and the
// stop-confirmation port are reached without any object, so they outlive the fixture.
class PanelStatesTest : public ::testing::Test {
protected:
    // Clearing the panel builder and the pending stop port here keeps one test's recording lambda
    // or confirmation from reaching the next test. This matters because the lambda captures a
    // local by reference.
    ~PanelStatesTest() override {
        StateGallery::registerView(kPanel, {});
        PanelFixtures::confirmStopPort = std::nullopt;
    }
    // Valid for the fixture's lifetime. Every state is applied to this one model, so what one
    // state leaves is still there for the next state unless that state resets it.
    AppModel& model() { return *rig.model; }
    // Searches only the panel group, so an id from another group throws as well. Throwing turns a
    // mistyped id into a test error instead of dereferencing a null pointer.
    const GalleryState& state(const char* id) {
        const GalleryState* s = StateGallery::find(StateGallery::panelStates(), id);
        if (!s) throw std::runtime_error(std::string("no panel state ") + id);
        return *s;
    }
    // Mutates the shared rig model in place. Nothing is reset between calls except what the state
    // itself sets.
    void apply(const char* id) { state(id).apply(model()); }

    // Applies the state and asks it for its view, recording what the panel was given.
    Shown show(const char* id) {
        // The optional tells "builder never called" apart from a default `Shown` that would
        // otherwise pass as the Now tab with an empty status.
        std::optional<Shown> shown;
        // Dereferences both `r.status` and `r.tab`, so it relies on every panel request carrying
        // both. Returning a bare widget gives `view()` the non-null result that the check below
        // expects.
        StateGallery::registerView(kPanel, [&shown](const StateGallery::ViewRequest& r) {
            shown = Shown{*r.status, *r.tab};
            return std::make_unique<QWidget>();
        });
        // Applied before `view()` so the builder sees the snapshot made from this state's model.
        apply(id);
        EXPECT_TRUE(state(id).view(model())) << id;
        // Unregistered before the possible throw, so no builder holding a reference to the local
        // `shown` survives this call.
        StateGallery::registerView(kPanel, {});
        if (!shown) throw std::runtime_error(std::string("no panel shown for ") + id);
        return *shown;
    }

    GalleryRig rig;
};

const char* const kOrder[] = {
    "auto-resting",
    "working",
    "always",
    "timed",
    "off",
    "servers-and-ci",
    "apps-tab",
    "developer-tab",
    "mac-tab",
    "hot-strain",
    "cooling-down",
    "server-strain",
    "server-strain-developer",
    "server-stop-confirm",
    "server-stopped-developer",
    "server-stopped",
    "mini-developer",
    "mini-calm",
    "mini-hot",
    "battery-guardrail",
    "desktop",
    "agent-waiting",
    "export-finished",
    "agent-facts",
    "runaway-tool",
    "vital-temperature",
    "iphone-not-connected",
};

} // namespace

// Checks the ordering of the panel states and that they form the head of the whole catalogue. This
// test uses no fixture, because it only reads the static lists.
TEST(PanelStates, ComeFirstInTheirOrder) {
    const auto& panel = StateGallery::panelStates();
    const auto& all = StateGallery::states();
    // `kOrder` has 27 ids, so a new panel state needs an entry there at its position.
    ASSERT_EQ(panel.size(), std::size(kOrder));
    ASSERT_GE(all.size(), panel.size());
    for (size_t i = 0; i < panel.size(); ++i) {
        EXPECT_EQ(panel[i].state, QLatin1String(kOrder[i])) << i;
        // Equal ids at every index prove that the panel states are the first entries of
        // `states()`, not merely a subset of it.
        EXPECT_EQ(all[i].state, panel[i].state) << i;
        EXPECT_EQ(panel[i].group, "panel") << i;
        // Both the title and the description must be non-empty; either one being empty fails the
        // check.
        EXPECT_FALSE(panel[i].title.isEmpty() || panel[i].description.isEmpty()) << i;
    }
    // Compares addresses: `find` must return a pointer to the list's own element, and "working" is
    // index 1 in `kOrder`.
    EXPECT_EQ(StateGallery::find(all, "working"), &all[1]);
    // Texts are the program's own, quotation marks as written.
    EXPECT_EQ(panel[13].description,
              "Stop asked in the row itself (a system dialog could close the panel): \"Stop "
              "Next.js :3006?\" with Cancel and Stop.");
    // Index 16 in `kOrder` is "mini-developer". The title's apostrophe is a plain ASCII one,
    // unlike the typographic one the mini-calm state puts in the machine name.
    EXPECT_EQ(panel[16].title, "Mirel's Mac mini: Developer tab");
    // Index 26 is the last state, "iphone-not-connected". `QStringLiteral` is used because the
    // curly quotes are outside Latin-1.
    EXPECT_EQ(
        panel[26].description,
        QStringLiteral(
            "After skipping the iPhone step: a quiet \u201CiPhone: can't link yet "
            "\u00B7 Why?\u201D row stays in the footer: no phone can link to a local store."));
}

// What each state leaves in the model. A case may apply another state first, to show that the
// state resets what that one set.
TEST_F(PanelStatesTest, EachStateLeavesTheModelAsItShows) {
    // The rig's fixed clock. Expected times are offsets from it, so -360 means six minutes before
    // that instant.
    const QDateTime at = GalleryRig::fixedNow();
    // `after` is applied first to show that `id` resets it. A null `after` still runs on whatever
    // the earlier cases left, because the model carries over between cases.
    struct Case {
        const char* id;
        const char* after;
        std::function<void(AppModel&)> check;
    };
    const std::vector<Case> cases = {
        {"desktop", "mini-hot",
         [](AppModel& m) {
             // The name comes from a global query, not from `m`, so "desktop" must overwrite the
             // name that "mini-hot" set.
             EXPECT_EQ(ThisMac::name(), QStringLiteral("Mac Studio"));
             EXPECT_FALSE(m.battery().hasBattery());
             // Without a battery the fixture still reports full charge on AC and not charging, so
             // these readings stay fixed values.
             EXPECT_EQ(m.battery().percent(), 100);
             EXPECT_TRUE(m.battery().onAC());
             EXPECT_FALSE(m.battery().charging());
             EXPECT_EQ(m.engine().lidSetup(), AwakeEngine::LidSetup::notInstalled);
             EXPECT_FALSE(m.engine().lidSupportReady());
             EXPECT_TRUE(m.engine().isHolding());
             EXPECT_EQ(m.watcher().matches(), QStringList{"claude \u00B7 render-farm"});
             EXPECT_TRUE(m.jobs().jobs().empty());
         }},
        {"server-strain", "runaway-tool",
         [](AppModel& m) {
             // "runaway-tool" set its own diagnosis first; "server-strain" must replace both the
             // name and the sentence.
             EXPECT_EQ(m.diagnosis().activeName(), QStringLiteral("Next.js"));
             EXPECT_EQ(m.diagnosis().activeSentence(),
                       QStringLiteral("Next.js has kept a core busy for 35 minutes, at 140% CPU."));
             EXPECT_EQ(m.sensors().temperatureHistory(), StateGallery::series(84, 5, 12));
             // Exact double comparison; this works only because the fixture stores the literal
             // value 39.6 rather than computing it.
             EXPECT_EQ(m.memory().usedGB(), 39.6);
         }},
        {"server-stopped", "server-strain",
         [](AppModel& m) {
             // An empty optional means "server-stopped" clears the diagnosis that "server-strain"
             // left behind.
             EXPECT_FALSE(m.diagnosis().activeName());
             EXPECT_FALSE(m.diagnosis().activeSentence());
             EXPECT_EQ(m.load().cpuHistory(), StateGallery::series(40, 6, -18));
             EXPECT_EQ(m.watcher().matches(), QStringList{"claude \u00B7 storefront"});
         }},
        {"server-stop-confirm", nullptr,
         [](AppModel&) { EXPECT_EQ(PanelFixtures::confirmStopPort, 3000); }},
        {"server-strain", "server-stop-confirm",
         [](AppModel&) { EXPECT_FALSE(PanelFixtures::confirmStopPort); }},
        {"mini-calm", "agent-waiting",
         [at](AppModel& m) {
             EXPECT_EQ(ThisMac::name(), QStringLiteral("Mirel\u2019s Mac mini"));
             EXPECT_FALSE(m.battery().hasBattery());
             EXPECT_FALSE(m.engine().lidSupportReady());
             // "agent-waiting" left two jobs, so "mini-calm" must replace the table, not add to
             // it.
             const JobTable& jobs = m.jobs().jobs();
             ASSERT_EQ(jobs.size(), 1u);
             // Safe only because the size assertion above guarantees exactly one entry.
             const Job& job = jobs.begin()->second;
             EXPECT_EQ(job.id, "claude:1");
             EXPECT_EQ(job.source, "Claude Code");
             EXPECT_EQ(job.title, QStringLiteral("shop \u00B7 feat/gift-note"));
             EXPECT_EQ(job.state, Job::running());
             // `startedAt` and `since` are both 360 seconds before the fixed time, so the job has
             // been running for six minutes without any state change.
             EXPECT_EQ(job.startedAt, at.addSecs(-360));
             EXPECT_EQ(job.since, at.addSecs(-360));
             // An empty end time marks the job as still running.
             EXPECT_FALSE(job.endedAt);
             EXPECT_EQ(job.dedupeKey, "fixture:claude:1");
             EXPECT_EQ(job.priority, 3);
         }},
        {"mini-hot", "mini-calm",
         [](AppModel& m) {
             // "mini-hot" raises load and temperature over "mini-calm" but keeps its single job,
             // as checked below.
             EXPECT_EQ(m.load().cpuPercent(), 91);
             EXPECT_EQ(m.sensors().cpuTemperature(), 94);
             EXPECT_EQ(m.memory().usedHistory(), StateGallery::series(9, 0.6, 5.6));
             EXPECT_EQ(m.jobs().jobs().size(), 1u);
         }},
        {"timed", nullptr,
         [at](AppModel& m) {
             EXPECT_TRUE(m.engine().manualOn());
             // An exact match of fixed time plus 7158 seconds, which holds only because the rig's
             // clock never moves.
             EXPECT_EQ(m.engine().deadline(), at.addSecs(7158));
             EXPECT_FALSE(m.engine().lidOverride());
         }},
        {"always", "timed",
         [](AppModel& m) {
             // "always" applied after "timed" must drop the deadline and turn the lid override on.
             EXPECT_FALSE(m.engine().deadline());
             EXPECT_TRUE(m.engine().lidOverride());
         }},
        {"off", nullptr, [](AppModel& m) { EXPECT_FALSE(m.watcher().enabled()); }},
        {"auto-resting", "off",
         [](AppModel& m) {
             // Re-enables the watcher that "off" disabled, while leaving nothing held.
             EXPECT_TRUE(m.watcher().enabled());
             EXPECT_FALSE(m.engine().isHolding());
         }},
        {"battery-guardrail", nullptr,
         [](AppModel& m) {
             // At 18% and off AC, the guardrail both blocks and records that it tripped while a
             // hold was in place.
             EXPECT_EQ(m.battery().percent(), 18);
             EXPECT_FALSE(m.battery().onAC());
             EXPECT_TRUE(m.engine().guardrailBlocked());
             EXPECT_TRUE(m.engine().guardrailTrippedWhileHolding());
             EXPECT_FALSE(m.engine().isHolding());
         }},
        {"working", "battery-guardrail",
         [](AppModel& m) {
             // "working" must clear the trip flag that the guardrail state set and hold again.
             EXPECT_FALSE(m.engine().guardrailTrippedWhileHolding());
             EXPECT_TRUE(m.engine().isHolding());
         }},
        {"cooling-down", nullptr,
         [](AppModel& m) {
             // Thermal blocking at 99 degrees is set together with the lid override.
             EXPECT_TRUE(m.engine().thermalBlocked());
             EXPECT_TRUE(m.engine().lidOverride());
             EXPECT_EQ(m.sensors().cpuTemperature(), 99);
         }},
        {"agent-waiting", nullptr,
         [at](AppModel& m) {
             const JobTable& jobs = m.jobs().jobs();
             // Asserted first, because `at()` below would throw on a missing id.
             ASSERT_EQ(jobs.size(), 2u);
             const Job& waiting = jobs.at("claude:1");
             // The waiting job needs the user for a permission and has been in that state for 120
             // seconds.
             EXPECT_EQ(waiting.state, Job::needsYou(Job::Reason::permission));
             EXPECT_EQ(waiting.note, QStringLiteral("Wants to use Bash"));
             EXPECT_EQ(waiting.since, at.addSecs(-120));
             EXPECT_EQ(jobs.at("claude:2").state, Job::running());
         }},
        {"export-finished", nullptr,
         [at](AppModel& m) {
             const JobTable& jobs = m.jobs().jobs();
             ASSERT_EQ(jobs.size(), 2u);
             const Job& encoded = jobs.at("ame:1");
             // The trailing underscore exists because `export` is a C++ keyword.
             EXPECT_EQ(encoded.kind, Job::Kind::export_);
             EXPECT_EQ(encoded.state, Job::done());
             EXPECT_EQ(encoded.endedAt, at.addSecs(-180));
             EXPECT_EQ(encoded.output, QStringLiteral("/Users/mirel/Movies/launch-film_1.mp4"));
             const Job& measured = jobs.at("assert:1");
             // A measured entry has no job state at all, only facts, and it has a lower priority
             // (1) than the running agent job (3).
             EXPECT_FALSE(measured.state);
             ASSERT_EQ(measured.facts.size(), 2u);
             EXPECT_EQ(measured.facts[0].kind, Job::Fact::Kind::stoppedPreventingSleep);
             EXPECT_EQ(measured.facts[1].text, "teaser.mov last written 14:01, 4.2 GB");
             EXPECT_EQ(measured.priority, 1);
             // "export-finished" must empty the watcher's matches that earlier states filled.
             EXPECT_TRUE(m.watcher().matches().isEmpty());
         }},
        {"agent-facts", nullptr,
         [at](AppModel& m) {
             const JobTable& jobs = m.jobs().jobs();
             // All five jobs are checked alike. An `ASSERT` inside the loop stops the whole test
             // at the first job without exactly one fact.
             ASSERT_EQ(jobs.size(), 5u);
             for (const auto& [id, job] : jobs) {
                 EXPECT_FALSE(job.state) << id.toStdString();
                 EXPECT_EQ(job.priority, 1) << id.toStdString();
                 EXPECT_EQ(job.since, at) << id.toStdString();
                 ASSERT_EQ(job.facts.size(), 1u);
                 EXPECT_EQ(job.facts[0].kind, Job::Fact::Kind::usage);
             }
             EXPECT_EQ(jobs.at("agent:1").facts[0].text,
                       QStringLiteral("Running 2h 5m \u00B7 CPU 3% \u00B7 1.6 GB"));
             // 7500 seconds is 2 h (7200 s) plus 300 s (5 min), matching the "Running 2h 5m" in
             // the fact text.
             EXPECT_EQ(jobs.at("agent:1").startedAt, at.addSecs(-7500));
             // `of()` returns a variant, so installation is checked by the alternative it holds.
             EXPECT_TRUE(std::holds_alternative<AgentHooks::NotInstalled>(m.hooks().of("claude")));
             EXPECT_TRUE(std::holds_alternative<AgentHooks::NotInstalled>(m.hooks().of("codex")));
         }},
        {"developer-tab", "agent-facts",
         [](AppModel& m) {
             // "developer-tab" after "agent-facts" installs the hooks again and cuts the five jobs
             // back to two.
             EXPECT_TRUE(std::holds_alternative<AgentHooks::Installed>(m.hooks().of("claude")));
             EXPECT_EQ(m.jobs().jobs().size(), 2u);
         }},
        {"vital-temperature", nullptr,
         [](AppModel& m) {
             EXPECT_EQ(m.sensors().cpuTemperature(), 97);
             EXPECT_EQ(m.sensors().temperatureHistory(), StateGallery::series(80, 10, 18, 120));
         }},
        {"iphone-not-connected", nullptr,
         [](AppModel& m) {
             // `cloud()` is dereferenced without a check, so the rig's model must always have one.
             EXPECT_EQ(m.cloud()->phone(), CloudSync::PhoneLink::notSeen);
             EXPECT_EQ(m.cloud()->state().kind, CloudSync::State::Kind::syncing);
             EXPECT_TRUE(m.cloud()->entitled());
         }},
        {"mac-tab", "iphone-not-connected",
         [](AppModel& m) { EXPECT_EQ(m.cloud()->phone(), CloudSync::PhoneLink::connected); }},
    };
    // Cases run in order on one model; reordering them changes what each `after`-less case starts
    // from.
    for (const Case& c : cases) {
        // Labels every failure with the pair, writing "nothing" when no state was applied first.
        SCOPED_TRACE(std::string(c.id) + " after " + (c.after ? c.after : "nothing"));
        if (c.after) apply(c.after);
        apply(c.id);
        c.check(model());
    }
    // The rig records every call that reaches the platform. An empty list means applying states
    // only changes the model.
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

// Records a model dump after each state in forward order, then applies them backward. Each state
// must produce the same dump either way, so no state may depend on what an earlier one left.
TEST_F(PanelStatesTest, ReverseOrderGivesTheSameModel) {
    const auto& list = StateGallery::panelStates();
    std::vector<FixtureDump> forward;
    for (const GalleryState& s : list) {
        s.apply(model());
        forward.push_back(FixtureDump::of(model()));
    }
    // Counts down without unsigned wrap. With 27 states the first pass tests 27 > 0 and uses i =
    // 26; the last pass uses i = 0, and then 0 > 0 ends the loop.
    for (size_t i = list.size(); i-- > 0;) {
        list[i].apply(model());
        const FixtureDump again = FixtureDump::of(model());
        // `differences` names the fields that differ, since the dump itself compares as one value.
        EXPECT_EQ(again, forward[i])
            << list[i].state.toStdString() << ": " << again.differences(forward[i]).toStdString();
    }
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

// Every snapshot goes through the wire form and carries its row of values; each state opens
// its tab.
TEST_F(PanelStatesTest, EachSnapshotDecodesWithItsValues) {
    struct Row {
        const char* id;
        PanelTab tab;
        // The status word; the snapshot is expected to be holding exactly when this word is
        // "awake".
        const char* word;
        bool manual;
        int agents;
        double cpu;
        double temp;
        int battery; // percent; -1 for no battery
        int fan;     // rpm; 0 for none
        int apps;    // how many app rows
        const char* firstApp;
        int servers;
        int runners;
    };
    using T = PanelTab;
    // One row per state in catalogue order, giving what its snapshot must carry.
    const Row rows[] = {
        {"auto-resting", T::now, "asleep-ok", false, 0, 18, 52, 82, 0, 3, "Claude Code", 0, 0},
        {"working", T::now, "awake", false, 2, 64, 52, 82, 0, 4, "Claude Code", 0, 0},
        {"always", T::now, "awake", true, 0, 18, 52, 82, 0, 3, "Claude Code", 0, 0},
        {"timed", T::now, "awake", true, 0, 18, 52, 82, 0, 3, "Claude Code", 0, 0},
        {"off", T::now, "asleep-ok", false, 0, 18, 52, 82, 0, 3, "Claude Code", 0, 0},
        {"servers-and-ci", T::now, "awake", false, 1, 18, 52, 82, 0, 4, "Claude Code", 3, 2},
        {"apps-tab", T::apps, "awake", false, 1, 18, 52, 82, 0, 4, "Claude Code", 3, 2},
        {"developer-tab", T::developer, "awake", false, 2, 18, 52, 82, 0, 4, "Claude Code", 3, 2},
        {"mac-tab", T::mac, "awake", false, 1, 18, 52, 82, 0, 3, "Claude Code", 0, 0},
        {"hot-strain", T::now, "awake", false, 1, 96, 104, 82, 5900, 3, "ffmpeg", 2, 0},
        {"cooling-down", T::now, "cooling", false, 0, 70, 99, 82, 6200, 3, "Claude Code", 0, 0},
        {"server-strain", T::now, "awake", false, 1, 71, 96, 82, 5200, 3, "Next.js", 2, 0},
        {"server-strain-developer", T::developer, "awake", false, 1, 71, 96, 82, 5200, 3, "Next.js",
         2, 0},
        {"server-stop-confirm", T::developer, "awake", false, 1, 71, 96, 82, 5200, 3, "Next.js", 2,
         0},
        {"server-stopped-developer", T::developer, "awake", false, 1, 24, 64, 82, 0, 3,
         "Claude Code", 1, 0},
        {"server-stopped", T::now, "awake", false, 1, 24, 64, 82, 0, 3, "Claude Code", 1, 0},
        {"mini-developer", T::developer, "awake", false, 1, 62, 43, -1, 0, 3, "Claude Code", 5, 2},
        {"mini-calm", T::now, "awake", false, 1, 62, 43, -1, 0, 3, "Claude Code", 5, 2},
        {"mini-hot", T::now, "awake", false, 1, 91, 94, -1, 4100, 3, "TypeScript", 5, 2},
        {"battery-guardrail", T::now, "guardrail", false, 0, 18, 52, 18, 0, 3, "Claude Code", 0, 0},
        {"desktop", T::now, "awake", false, 1, 18, 52, -1, 0, 3, "Claude Code", 0, 0},
        {"agent-waiting", T::now, "awake", false, 2, 18, 52, 82, 0, 4, "Claude Code", 0, 0},
        {"export-finished", T::developer, "asleep-ok", false, 0, 18, 52, 82, 0, 3, "Claude Code", 0,
         0},
        {"agent-facts", T::developer, "awake", false, 1, 18, 52, 82, 0, 3, "Claude Code", 0, 0},
        {"runaway-tool", T::now, "awake", false, 1, 58, 52, 82, 0, 4, "Claude Code", 0, 0},
        {"iphone-not-connected", T::now, "asleep-ok", false, 0, 18, 52, 82, 0, 3, "Claude Code", 0,
         0},
    };
    // 26 rows against 27 states, because "vital-temperature" is drawn as a graph and never reaches
    // the panel builder.
    ASSERT_EQ(std::size(rows) + 1, StateGallery::panelStates().size()); // all but the graph
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const Shown shown = show(r.id);
        const MachineStatus& s = shown.status;
        EXPECT_EQ(shown.tab, r.tab);
        // The host is the same fixed string in every row, even in rows whose battery field is -1.
        EXPECT_EQ(s.host, "MacBook Pro");
        EXPECT_EQ(s.state, QLatin1String(r.word));
        EXPECT_EQ(s.holding, QLatin1String(r.word) == QLatin1String("awake"));
        EXPECT_EQ(s.manual, r.manual);
        EXPECT_TRUE(s.watchEnabled);
        EXPECT_EQ(int(s.agents.size()), r.agents);
        EXPECT_EQ(s.cpu, r.cpu);
        // The CPU history is derived from the row's CPU value, so the two cannot disagree.
        EXPECT_EQ(s.cpuHistory, StateGallery::series(r.cpu, 8));
        EXPECT_EQ(s.temp, r.temp);
        EXPECT_EQ(s.diskFree, 412.0);
        // An absent battery maps to -1, matching the sentinel in the rows.
        EXPECT_EQ(s.battery ? int(s.battery->percent) : -1, r.battery);
        if (s.battery) {
            // Only the guardrail row, at 18%, is off AC; every other battery row reads 82.
            EXPECT_EQ(s.battery->onAC, r.battery != 18);
        }
        EXPECT_EQ(s.fan ? int(s.fan->rpm) : 0, r.fan);
        // An `ASSERT` here, because the lines below dereference all four optionals.
        ASSERT_TRUE(s.apps && s.agentkit && s.agentkit->servers && s.agentkit->runners);
        EXPECT_EQ(int(s.apps->size()), r.apps);
        EXPECT_EQ(s.apps->front().title, QLatin1String(r.firstApp));
        EXPECT_EQ(int(s.agentkit->servers->size()), r.servers);
        EXPECT_EQ(int(s.agentkit->runners->size()), r.runners);
        // None of these fields may be present in any panel state's snapshot.
        EXPECT_FALSE(s.machineID || s.why || s.cause || s.hw || s.usage);
    }
}

// The four snapshots of the server-strain laptop and the sample Mac mini.
TEST(PanelStatesFixtures, StrainAndMiniSnapshots) {
    // The snapshots come from static builders that need no model, so no fixture is used.
    const MachineStatus strain = StateGallery::serverStrainStatus();
    EXPECT_EQ(strain.ram.pressure, 2);
    EXPECT_EQ(strain.ram.total, 48.0);
    EXPECT_EQ(strain.thermal, 1);
    // `agentkit` and its `servers` are dereferenced unchecked here; the strain snapshot must carry
    // both.
    const auto& strained = *strain.agentkit->servers;
    ASSERT_EQ(strained.size(), 2u);
    EXPECT_EQ(strained[0].kind, "Next.js");
    EXPECT_EQ(strained[0].busyMin, 35);
    EXPECT_EQ(strained[1].kind, "Storybook");
    ASSERT_TRUE(strain.battery);
    // The battery is present but reports no remaining minutes.
    EXPECT_FALSE(strain.battery->minutesRemaining);

    const MachineStatus stopped = StateGallery::serverStoppedStatus();
    ASSERT_EQ(stopped.agentkit->servers->size(), 1u);
    EXPECT_EQ(stopped.agentkit->servers->at(0).kind, "Storybook");
    EXPECT_EQ(stopped.agentkit->servers->at(0).ports, std::vector<qint64>{6006});
    EXPECT_EQ(stopped.swapUsed, 0.0);

    // Both mini snapshots must share the same RAM, agents, runners and servers.
    for (const MachineStatus& mini :
         {StateGallery::miniCalmStatus(), StateGallery::miniHotStatus()}) {
        EXPECT_FALSE(mini.battery);
        EXPECT_EQ(mini.ram.total, 16.0);
        EXPECT_EQ(mini.agents, std::vector<QString>{QStringLiteral("claude \u00B7 shop")});
        EXPECT_EQ(mini.agentkit->runners->at(0).detail, QStringLiteral("mirel/shop"));
        // `at(2)` reads the third of the five servers the mini rows expect, and throws if fewer
        // exist.
        EXPECT_EQ(mini.agentkit->servers->at(2).branch, QStringLiteral("feat/price-alerts"));
    }
    const MachineStatus hot = StateGallery::miniHotStatus();
    EXPECT_EQ(hot.swapUsed, 2.1);
    EXPECT_EQ(hot.ram.pressure, 3);
    EXPECT_FALSE(StateGallery::miniCalmStatus().fan);
    EXPECT_FALSE(StateGallery::serverStoppedStatus().fan);
}

// The program's own views, built for every panel state: the sample Mac's name keeps its
// typographic apostrophe on the way into the panel header, and the temperature graph stands
// alone in its card.
TEST_F(PanelStatesTest, TheRealViewsBuildForEveryState) {
    // Registers the real views in place of any recording builder, so each state builds actual
    // widgets.
    StateGallery::registerStandardViews();
    for (const GalleryState& s : StateGallery::panelStates()) {
        s.apply(model());
        const std::unique_ptr<QWidget> view = s.view(model());
        ASSERT_TRUE(view) << s.state.toStdString();
        // Every panel state's view must be a `GalleryCard` wrapping the content.
        auto* card = dynamic_cast<GalleryCard*>(view.get());
        ASSERT_TRUE(card) << s.state.toStdString();
        // The one state whose content is a graph; `continue` skips the panel checks that follow.
        if (s.state == "vital-temperature") {
            auto* graph = dynamic_cast<PanelVitalGraph*>(card->content());
            ASSERT_TRUE(graph);
            EXPECT_EQ(graph->vital(), Vital::temperature);
            continue;
        }
        auto* panel = dynamic_cast<MenuView*>(card->content());
        ASSERT_TRUE(panel) << s.state.toStdString();
        if (s.state == "mini-calm") {
            EXPECT_EQ(panel->header()->model().title, QStringLiteral("Mirel\u2019s Mac mini"));
        }
        if (s.state == "desktop") {
            EXPECT_EQ(panel->header()->model().title, QStringLiteral("Mac Studio"));
        }
    }
    // `registerStandardViews` also filled these kinds, and the destructor clears only the panel
    // kind, so they are emptied here.
    for (const char* key : {"settings", "onboarding", "window"})
        StateGallery::registerView(QString::fromLatin1(key), {});
    // The panel asks whether an on-device model exists (a question, nothing leaves); nothing
    // else reaches the platform.
    QStringList calls = rig.platform.calls;
    // Only this one query is allowed; any other recorded call fails the test.
    calls.removeAll(QStringLiteral("Model.supported"));
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
}
