// The panel's states, in the gallery's order.

#include "app/AppModel.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "explain/DiagnosisEngine.h"
#include "gallery/StateGallery.h"
#include "jobs/JobRegistry.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "ui/panel/model/PanelFixtures.h"
#include "ui/panel/PanelVitalGraph.h"

namespace StateGallery {

namespace {

// The agent labels are shared by the model-side holds and the status snapshots. Each is a tool
// name and a project joined by a middle dot (U+00B7), so both sides show identical strings.
const QString claudeStorefront = QStringLiteral("claude \u00B7 storefront");
const QString codexApi = QStringLiteral("codex \u00B7 api");
const QString claudeApi = QStringLiteral("claude \u00B7 api");
const QString claudeRenderFarm = QStringLiteral("claude \u00B7 render-farm");

// ---- model settings ------------------------------------------------------------------------

// The engine's seven inputs, set in the same order as the agent hold sets them.
struct Engine {
    // Each field starts at a resting value: nothing held, no deadline, no block and no lid
    // override. A state sets only the fields that differ.
    bool manualOn = false;
    std::optional<QDateTime> deadline;
    bool agentHold = false;
    bool guardrailBlocked = false;
    bool thermalBlocked = false;
    // This is the only input that defaults to true. A state that builds a fresh Engine therefore
    // still reports lid support as ready unless it changes it.
    bool lidSupportReady = true;
    bool lidOverride = false;
};

// All seven inputs are written on every call. A field a state leaves untouched is still written
// with its default, replacing whatever the engine held before.
void setEngine(AppModel& model, const Engine& e) {
    AwakeEngine& engine = model.engine();
    engine.setManualOn(e.manualOn);
    engine.setDeadline(e.deadline);
    engine.setAgentHold(e.agentHold);
    engine.setGuardrailBlocked(e.guardrailBlocked);
    engine.setThermalBlocked(e.thermalBlocked);
    engine.setLidSupportReady(e.lidSupportReady);
    engine.setLidOverride(e.lidOverride);
}

// Replaces the model's hook states with exactly two entries, keyed "claude" and "codex". Both
// states are taken by value and moved into the list.
void setHooks(AppModel& model, AgentHooks::State claude, AgentHooks::State codex) {
    model.setHooks({{QStringLiteral("claude"), std::move(claude)},
                    {QStringLiteral("codex"), std::move(codex)}});
}

// ---- fixture jobs --------------------------------------------------------------------------

// A job as the fixtures make them: no machine, source id, detail, progress, usage or offer, the
// person at the machine, found by the "fixture" detector. Times count back from now.
// `at` is the moment the times count back from: jobs made together share one, so that those
// that changed at the same time are equal in it (and keep their order by id).
Job fixtureJob(const QString& id, const QString& source, const QString& title, Job::Kind kind,
               std::optional<Job::State> state, qint64 startedAgo, std::optional<qint64> endedAgo,
               qint64 sinceAgo, int64_t priority, const QDateTime& at = now()) {
    // Each time is an offset in seconds subtracted from at. For the waiting session below,
    // startedAgo 2280 and sinceAgo 120 put its start 38 minutes and its last change 2 minutes
    // before at.
    Job job;
    job.id = id;
    job.source = source;
    job.title = title;
    job.kind = kind;
    job.state = std::move(state);
    job.startedAt = at.addSecs(-startedAgo);
    // endedAt is written only when endedAgo has a value. With std::nullopt it keeps Job's default,
    // as it does for both sessions in claudeJobs.
    if (endedAgo) job.endedAt = at.addSecs(-*endedAgo);
    job.since = at.addSecs(-sinceAgo);
    // The id doubles as the dedupe key under a "fixture:" prefix, so two fixtures share a key only
    // if they share an id.
    job.dedupeKey = QStringLiteral("fixture:") + id;
    job.priority = priority;
    job.detector = QStringLiteral("fixture");
    return job;
}

// A Claude Code session waiting for approval and a second one working.
std::vector<Job> claudeJobs() {
    // Neither call here passes at, so each reads now() on its own. Both sessions have priority 3,
    // against 1 for the measured export and the hookless agents.
    Job waiting = fixtureJob(QStringLiteral("claude:1"), QStringLiteral("Claude Code"),
                             QStringLiteral("storefront \u00B7 feat/checkout"), Job::Kind::agent,
                             Job::needsYou(Job::Reason::permission), 2280, std::nullopt, 120, 3);
    waiting.note = QStringLiteral("Wants to use Bash");
    // The working session's since equals its start, 720 s (12 minutes) back, so it has been in the
    // running state since it began.
    Job working = fixtureJob(QStringLiteral("claude:2"), QStringLiteral("Claude Code"),
                             QStringLiteral("api \u00B7 fix/rate-limit"), Job::Kind::agent,
                             Job::running(), 720, std::nullopt, 720, 3);
    return {waiting, working};
}

// An export whose encoder said it finished, and one known only from what was measured.
std::vector<Job> exportJobs() {
    // Started 900 s and ended 180 s before at: a 12-minute run that finished 3 minutes ago. Its
    // since is set to the end time.
    Job encoded = fixtureJob(QStringLiteral("ame:1"), QStringLiteral("Adobe Media Encoder"),
                             QStringLiteral("launch-film_1.mp4"), Job::Kind::export_, Job::done(),
                             900, 180, 180, 3);
    encoded.output = QStringLiteral("/Users/mirel/Movies/launch-film_1.mp4");
    encoded.note = QStringLiteral("File Successfully Encoded (its log)");
    // This export has no state at all (std::nullopt), so only the facts attached below describe
    // it. It started 1560 s (26 minutes) and ended 60 s before at, with priority 1.
    Job measured =
        fixtureJob(QStringLiteral("assert:1"), QStringLiteral("Final Cut Pro"),
                   QStringLiteral("teaser.mov"), Job::Kind::export_, std::nullopt, 1560, 60, 60, 1);
    // Each fact holds a kind, its display text and an empty third member. This list replaces
    // whatever facts the job was made with.
    measured.facts = {
        {Job::Fact::Kind::stoppedPreventingSleep,
         QStringLiteral("Stopped preventing sleep at 14:02, after 24m"), std::nullopt},
        {Job::Fact::Kind::file, QStringLiteral("teaser.mov last written 14:01, 4.2 GB"),
         std::nullopt},
    };
    return {encoded, measured};
}

// Five agents without hooks: running time, CPU and memory are all that is known of them.
std::vector<Job> factsOnlyAgents() {
    // Each row holds one agent's id, title, running seconds, CPU figure and memory in GB. For
    // example, agent:1 has run 7500 s, a little over two hours.
    const struct {
        const char* id;
        const char* title;
        qint64 running;
        double cpu;
        double gb;
    } rows[] = {
        {"agent:1", "api \u00B7 fix/rate-limit", 7500, 3, 1.6},
        {"agent:2", "storefront \u00B7 feat/checkout", 2880, 4, 0.8},
        {"agent:3", "docs", 1800, 1, 0.5},
        {"agent:4", "infra \u00B7 ci-cache", 1320, 2, 0.6},
        {"agent:5", "mobile", 540, 1, 0.5},
    };
    std::vector<Job> jobs;
    // Read once outside the loop and passed to every job. Otherwise the default argument would
    // call now() again for each row.
    const QDateTime at = now();
    for (const auto& r : rows) {
        Job job =
            fixtureJob(QString::fromUtf8(r.id), QStringLiteral("Agent"), QString::fromUtf8(r.title),
                       Job::Kind::agent, std::nullopt, r.running, std::nullopt, 0, 1, at);
        // The usage fact takes the row's running seconds (converted to double), its CPU figure and
        // its GB. It becomes the job's only fact.
        job.facts = {Job::Fact::usage(double(r.running), r.cpu, r.gb)};
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The two Claude Code sessions with exact status from their hooks.
void claudeSessions(AppModel& model) {
    // Shared by the developer-tab and agent-waiting states. It runs base first, then the hold for
    // both session labels, then hooks installed for the first tool and absent for the second, then
    // the two jobs from claudeJobs.
    base(model, true);
    agentHold(model, {claudeStorefront, claudeApi});
    setHooks(model, AgentHooks::Installed{}, AgentHooks::Absent{});
    model.jobs().fixture(claudeJobs());
}

// ---- snapshots -----------------------------------------------------------------------------

StatusFixture resting() {
    // The quiet snapshot sets only the app list, and every other StatusFixture field keeps its
    // default. coolingDown and guardrail build on it.
    StatusFixture f;
    f.apps = calmApps();
    return f;
}

// Every held snapshot starts here: the "awake" state with holding set, plus the given agent labels
// and app list.
StatusFixture awake(const QStringList& agents, const QJsonArray& apps) {
    StatusFixture f;
    f.state = QStringLiteral("awake");
    f.holding = true;
    f.agents = agents;
    f.apps = apps;
    return f;
}

// A hold with no agent labels, marked manual. It is shared by the always and timed states, which
// differ only in the engine inputs their apply writes.
StatusFixture manualHold() {
    StatusFixture f = awake({}, calmApps());
    f.manual = true;
    return f;
}

// Takes the fixture by value, adds the server and runner lists, and returns the result. This lets
// it wrap a snapshot built inline.
StatusFixture withServersAndRunners(StatusFixture f) {
    f.servers = servers();
    f.runners = runners();
    return f;
}

// These readings equal what the hot-strain state's apply writes to the model: CPU 96, temperature
// 104 and 44.1 GB used. The snapshot and the model therefore agree.
StatusFixture hotStrain() {
    StatusFixture f = awake({claudeStorefront}, hotApps());
    f.cpu = 96;
    f.temp = 104;
    f.thermal = 1;
    f.ramUsed = 44.1;
    f.pressure = 3;
    f.swapUsed = 6.4;
    f.servers = strainedServers();
    f.fan = StatusFixture::Fan{5900, 0.92};
    return f;
}

// Built on resting, so nothing is held, with the state string "cooling". Its 99 reading matches
// the temperature the cooling-down state sets on the sensors.
StatusFixture coolingDown() {
    StatusFixture f = resting();
    f.state = QStringLiteral("cooling");
    f.cpu = 70;
    f.temp = 99;
    f.thermal = 2;
    f.fan = StatusFixture::Fan{6200, 0.97};
    return f;
}

// The battery values 18, false, false match model.battery().fixture(true, 18, false, false) in the
// battery-guardrail state.
StatusFixture guardrail() {
    StatusFixture f = resting();
    f.state = QStringLiteral("guardrail");
    f.battery = StatusFixture::Battery{18, false, false};
    return f;
}

// Clears the battery optional entirely. This pairs with the desktop state, which calls base(model,
// false) and passes false to agentHold.
StatusFixture desktop() {
    StatusFixture f = awake({claudeRenderFarm}, calmApps());
    f.battery.reset();
    return f;
}

// The CPU value of 58 matches the setCpuPercent(58) call in the runaway-tool state.
StatusFixture runaway() {
    StatusFixture f = awake({claudeStorefront}, busyApps());
    f.cpu = 58;
    return f;
}

// The 97 reading matches setCpuTemperature(97) in vitalTemperature, which draws its graph from
// this snapshot.
StatusFixture hotGraph() {
    StatusFixture f = awake({}, hotApps());
    f.cpu = 88;
    f.temp = 97;
    f.thermal = 1;
    f.fan = StatusFixture::Fan{5200, 0.8};
    return f;
}

// Wraps a fixture factory so that each call builds a fresh StatusFixture and converts it with
// fixtureStatus. The add helper uses this wrapper; addFixed skips it because its status already
// comes as a MachineStatus factory.
std::function<MachineStatus()> snapshot(std::function<StatusFixture()> fixture) {
    return [fixture = std::move(fixture)] { return fixtureStatus(fixture()); };
}

// The temperature graph a click on the panel's Temp cell opens, alone in a popover frame.
GalleryState vitalTemperature() {
    // Built by hand rather than through panelState, because this state supplies its own view
    // instead of a panel tab.
    GalleryState s;
    s.group = QStringLiteral("panel");
    s.state = QStringLiteral("vital-temperature");
    s.title = QStringLiteral("Temperature, full size");
    s.description = QStringLiteral(
        "Clicking the Temp cell: the phone's own graph (VitalHistorySheet) in a popover, with its "
        "warm and too-hot lines and what's heating it now.");
    // The model side gets a 97 reading and a history from series. The graph's own status comes
    // separately from hotGraph.
    s.apply = [](AppModel& model) {
        base(model, true);
        model.sensors().setCpuTemperature(97);
        model.sensors().setTemperatureHistory(series(80, 10, 18, 120));
    };
    s.view = [](AppModel& model) {
        // The graph receives the model pointer and a status converted directly from hotGraph,
        // without the snapshot wrapper. popover then frames it.
        return popover(std::make_unique<PanelVitalGraph>(Vital::temperature,
                                                         fixtureStatus(hotGraph()), &model));
    };
    return s;
}

} // namespace

// The list is built on the first call through a static initialised by an immediately invoked
// lambda. Later calls return the same vector, and the order of the push_back calls is the
// gallery's order.
const std::vector<GalleryState>& panelStates() {
    static const std::vector<GalleryState> list = [] {
        std::vector<GalleryState> s;
        // Used for states whose status is a StatusFixture factory. The factory goes through
        // snapshot before panelState receives it.
        const auto add = [&s](const char* id, const QString& title, const QString& description,
                              std::function<void(AppModel&)> apply,
                              std::function<StatusFixture()> status, PanelTab tab) {
            s.push_back(panelState(QString::fromLatin1(id), title, description, std::move(apply),
                                   snapshot(std::move(status)), tab));
        };
        // Used for states whose status already comes as a MachineStatus factory, which is passed
        // on unchanged.
        const auto addFixed = [&s](const char* id, const QString& title, const QString& description,
                                   std::function<void(AppModel&)> apply,
                                   std::function<MachineStatus()> status, PanelTab tab) {
            s.push_back(panelState(QString::fromLatin1(id), title, description, std::move(apply),
                                   std::move(status), tab));
        };

        // This state pairs base alone with the resting snapshot. Of the inline applies below, only
        // the desktop state calls base with false.
        add(
            "auto-resting", QStringLiteral("Stay awake: Auto, nothing running"),
            QStringLiteral("Auto mode with no agent running: the Mac sleeps normally."),
            [](AppModel& model) { base(model, true); }, resting, PanelTab::now);
        add(
            "working", QStringLiteral("Stay awake: Auto, agents running"),
            QStringLiteral("Two agents are working, so the Mac is held awake (the cup on the "
                           "ring) and the header names them."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {claudeStorefront, codexApi});
                // The CPU figure here matches the 64 that the snapshot below carries.
                model.load().setCpuPercent(64);
                model.load().setCpuHistory(series(55, 20));
            },
            [] {
                StatusFixture f = awake({claudeStorefront, codexApi}, busyApps());
                f.cpu = 64;
                return f;
            },
            PanelTab::now);
        add(
            "always", QStringLiteral("Stay awake: Always"),
            QStringLiteral("Kept awake until turned off, with the lid-closed option on."),
            [](AppModel& model) {
                base(model, true);
                // Only the manual flag and the lid override change here. setEngine still writes
                // the other five inputs at their defaults.
                Engine e;
                e.manualOn = true;
                e.lidOverride = true;
                setEngine(model, e);
            },
            manualHold, PanelTab::now);
        add(
            "timed", QStringLiteral("Stay awake: for 2 hours"),
            QStringLiteral("A timed hold from the durations row: the countdown, then it sleeps."),
            [](AppModel& model) {
                base(model, true);
                // 1 h 59 min 18 s: the countdown as it reads a little after starting.
                Engine e;
                e.manualOn = true;
                e.deadline = now().addSecs(7158);
                setEngine(model, e);
            },
            manualHold, PanelTab::now);
        add(
            "off", QStringLiteral("Stay awake: Off"),
            QStringLiteral("Stay awake switched off: nothing is held, even while agents run."),
            [](AppModel& model) {
                base(model, true);
                // This state turns the watcher off instead of changing the engine, and it pairs
                // with the resting snapshot, so nothing is shown as held.
                model.watcher().setEnabled(false);
            },
            resting, PanelTab::now);
        add(
            "servers-and-ci", QStringLiteral("Servers and CI runners"),
            QStringLiteral("Dev servers (one reachable from other devices, one paused) and two "
                           "GitHub runners: one mid-job, one whose last job failed."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {claudeStorefront});
            },
            [] { return withServersAndRunners(awake({claudeStorefront}, busyApps())); },
            PanelTab::now);
        add(
            "apps-tab", QStringLiteral("Apps tab"),
            QStringLiteral("Everything using the Mac, busiest first."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {claudeStorefront});
            },
            [] { return withServersAndRunners(awake({claudeStorefront}, busyApps())); },
            PanelTab::apps);
        // Reuses claudeSessions, the same model setup as agent-waiting, and adds servers and
        // runners to the snapshot.
        add(
            "developer-tab", QStringLiteral("Developer tab"),
            QStringLiteral("Agents and jobs, then servers under the checkout they run in with "
                           "their tools' logos, then background services."),
            claudeSessions,
            [] {
                return withServersAndRunners(awake({claudeStorefront, claudeApi}, busyApps()));
            },
            PanelTab::developer);
        add(
            "mac-tab", QStringLiteral("Mac tab"),
            QStringLiteral("How it stays awake (mode, timed, lid), every setup issue with its fix, "
                           "the iPhone, Settings and Quit."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {claudeStorefront});
            },
            [] { return awake({claudeStorefront}, calmApps()); }, PanelTab::mac);
        add(
            "hot-strain", QStringLiteral("Hot and under strain"),
            QStringLiteral("Running hot with fans working hard, memory pressure raised with swap, "
                           "a server that has grown, and the diagnosis line."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {claudeStorefront});
                // The diagnosis name and sentence set here form the diagnosis line named in the
                // description. The load, sensor and memory values below match the hotStrain
                // snapshot.
                model.diagnosis().setActiveName(QStringLiteral("ffmpeg"));
                model.diagnosis().setActiveSentence(
                    QStringLiteral("ffmpeg has kept every core busy for 25 minutes; the "
                                   "computer is running hot because of it."));
                model.load().setCpuPercent(96);
                model.load().setCpuHistory(series(90, 6));
                model.sensors().setCpuTemperature(104);
                model.sensors().setTemperatureHistory(series(88, 6, 14));
                model.memory().setUsedGB(44.1);
                model.memory().setUsedHistory(series(38, 3, 6));
            },
            hotStrain, PanelTab::now);
        add(
            "cooling-down", QStringLiteral("Cooling down"),
            QStringLiteral("It ran hot with the lid closed, so every hold was released until the "
                           "Mac cools; it picks up again on its own."),
            [](AppModel& model) {
                base(model, true);
                Engine e;
                // Agent hold, thermal block and lid override are all on. The paired snapshot,
                // coolingDown, is built from resting and is not held.
                e.agentHold = true;
                e.thermalBlocked = true;
                e.lidOverride = true;
                setEngine(model, e);
                model.sensors().setCpuTemperature(99);
                model.sensors().setTemperatureHistory(series(96, 4));
            },
            coolingDown, PanelTab::now);
        // Both server-strain states share serverStrain and serverStrainStatus and differ only in
        // the tab they open on. The two serverStopped states work the same way.
        addFixed("server-strain", QStringLiteral("A dev server running hot"),
                 QStringLiteral("The Next.js server has grown from 1.2 GB to 6.8 GB and kept cores "
                                "busy: the diagnosis line names it and the Developer tab carries "
                                "a dot."),
                 serverStrain, serverStrainStatus, PanelTab::now);
        addFixed("server-strain-developer", QStringLiteral("Developer tab: the strained server"),
                 QStringLiteral("The same Mac on the Developer tab: the Next.js row shows the "
                                "number that is wrong (its memory, growing) and the Running header "
                                "is flagged."),
                 serverStrain, serverStrainStatus, PanelTab::developer);
        addFixed(
            "server-stop-confirm", QStringLiteral("Developer tab: stopping a server"),
            QStringLiteral("Stop asked in the row itself (a system dialog could close the "
                           "panel): \"Stop Next.js :3006?\" with Cancel and Stop."),
            [](AppModel& model) {
                serverStrain(model);
                // The fixture's Next.js server listens on 3000.
                PanelFixtures::confirmStopPort = 3000;
            },
            serverStrainStatus, PanelTab::developer);
        addFixed("server-stopped-developer", QStringLiteral("Developer tab: after stopping it"),
                 QStringLiteral("The Next.js server is gone from Running; the Storybook it sat "
                                "next to keeps going."),
                 serverStopped, serverStoppedStatus, PanelTab::developer);
        addFixed("server-stopped", QStringLiteral("After stopping the server"),
                 QStringLiteral("A few minutes after the Next.js server stopped: memory given "
                                "back, temperature falling, no diagnosis line."),
                 serverStopped, serverStoppedStatus, PanelTab::now);
        // miniCalm and miniCalmStatus are shared by this state and mini-calm, which opens on the
        // Now tab.
        addFixed("mini-developer", QStringLiteral("Mirel's Mac mini: Developer tab"),
                 QStringLiteral("The phone's sample Mac from its own side: Claude working in "
                                "shop, the same servers and ports the phone lists."),
                 miniCalm, miniCalmStatus, PanelTab::developer);
        addFixed("mini-calm", QStringLiteral("Mirel's Mac mini: calm"),
                 QStringLiteral("The phone's sample Mac on the Now tab, with the same readings the "
                                "phone shows for it."),
                 miniCalm, miniCalmStatus, PanelTab::now);
        addFixed("mini-hot", QStringLiteral("Mirel's Mac mini: hot and short of memory"),
                 QStringLiteral("A type-check on top of Claude and the servers: memory nearly "
                                "full, temperature and fans up."),
                 miniHot, miniHotStatus, PanelTab::now);
        add(
            "battery-guardrail", QStringLiteral("Battery guardrail active"),
            QStringLiteral("On battery at 18%: holds are released so the Mac can sleep instead "
                           "of running flat, with the fix."),
            [](AppModel& model) {
                base(model, true);
                // The model's battery gets the same 18 as the guardrail snapshot. The engine then
                // gets both agent hold and guardrail block.
                model.battery().fixture(true, 18, false, false);
                Engine e;
                e.agentHold = true;
                e.guardrailBlocked = true;
                setEngine(model, e);
            },
            guardrail, PanelTab::now);
        add(
            "desktop", QStringLiteral("A desktop Mac"),
            QStringLiteral("A Mac without a battery: the ring is closed, no lid or battery "
                           "options."),
            [](AppModel& model) {
                base(model, false);
                // This is the only agentHold call in the list that passes a third argument, false.
                agentHold(model, {claudeRenderFarm}, false);
            },
            desktop, PanelTab::now);
        add(
            "agent-waiting", QStringLiteral("Jobs: an agent waiting for you"),
            QStringLiteral("Claude Code's own hook says it's waiting for approval (exact state, "
                           "pinged when you're away); a second session is working."),
            claudeSessions,
            [] {
                return awake({claudeStorefront, claudeApi}, busyApps());
            },
            PanelTab::now);
        add(
            "export-finished", QStringLiteral("Jobs: an export finished"),
            QStringLiteral("Media Encoder's own log says the file encoded (exact state, which "
                           "pings); a Final Cut export shows only measured facts."),
            [](AppModel& model) {
                base(model, true);
                // Loads the two export jobs without any agent hold, so the snapshot stays resting
                // while the Developer tab lists the jobs.
                model.jobs().fixture(exportJobs());
            },
            resting, PanelTab::developer);
        add(
            "agent-facts", QStringLiteral("Jobs: an agent without hooks"),
            QStringLiteral("No exact source: only what's measured (running time, CPU, memory), "
                           "three rows then \"N more\", and one tap for all of them to turn on "
                           "the agents' hooks."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {codexApi});
                // Both tools report hooks not installed, and the five rows from factsOnlyAgents
                // fill the job list.
                setHooks(model, AgentHooks::NotInstalled{}, AgentHooks::NotInstalled{});
                model.jobs().fixture(factsOnlyAgents());
            },
            [] { return awake({codexApi}, calmApps()); }, PanelTab::developer);
        add(
            "runaway-tool", QStringLiteral("A tool running away"),
            QStringLiteral("The diagnosis line names a tool with a logo (a Next.js server), so "
                           "the line carries it."),
            [](AppModel& model) {
                base(model, true);
                agentHold(model, {claudeStorefront});
                model.diagnosis().setActiveName(QStringLiteral("next-server"));
                model.diagnosis().setActiveSentence(
                    QStringLiteral("next-server has kept two cores busy for 12 minutes, from "
                                   "~/code/storefront."));
                model.load().setCpuPercent(58);
                model.load().setCpuHistory(series(50, 12));
            },
            runaway, PanelTab::now);
        // Pushed directly because this state carries its own view. Its place in the sequence puts
        // it between runaway-tool and iphone-not-connected.
        s.push_back(vitalTemperature());
        add(
            "iphone-not-connected", QStringLiteral("iPhone not connected"),
            QStringLiteral(
                "After skipping the iPhone step: a quiet \u201CiPhone: can't link yet "
                "\u00B7 Why?\u201D row stays in the footer: no phone can link to a local store."),
            [](AppModel& model) {
                base(model, true);
                // model.cloud() is dereferenced without a check, so the model must hold a cloud
                // sync object when this state is applied.
                CloudSync& cloud = *model.cloud();
                // These four calls give a syncing state, an available and entitled account, and a
                // phone link that has not been seen.
                cloud.setState(CloudSync::State::syncing());
                cloud.setAccountStatus(CloudSync::AccountStatus::available);
                cloud.setEntitled(true);
                cloud.setPhone(CloudSync::PhoneLink::notSeen);
            },
            resting, PanelTab::now);
        return s;
    }();
    // The vector lives for the rest of the program, so callers may keep the returned reference.
    return list;
}

} // namespace StateGallery
