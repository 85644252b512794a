// The application model: build and start order, the inert model, weakly held callbacks, the
// login item and the agent hooks.

#include "app/AppModel.h"
#include "app/ServiceFactory.h"
#include "app/ServiceJournal.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/Notifier.h"
#include "awake/ThermalMonitor.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/BusyAppsLog.h"
#include "jobs/ClaudeCodeHooks.h"
#include "jobs/CodexNotify.h"
#include "jobs/HookKits.h"
#include "jobs/HookSpool.h"
#include "jobs/JobRegistry.h"
#include "jobs/JobUpdate.h"
#include "jobs/SleepAssertionDetector.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "platform/Defaults.h"
#include "platform/DistantPast.h"
#include "platform/fake/FakeHostStatistics.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/FakeSensors.h"
#include "platform/Runtime.h"
#include "process/ProcessMonitor.h"
#include "process/ProcInfo.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "ui/settings/model/AgentHooksRowModel.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Installs the fake power control and login item for every test. The destructor waits for pool
// work before uninstalling them and resets the global inert flag.
class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() {
        platform::PowerControl::install(&power);
        platform::LoginItem::install(&login);
    }
    ~AppModelTest() override {
        // A reading that a started monitor sent to the thread pool ends inside the test.
        QThreadPool::globalInstance()->waitForDone();
        Runtime::inert = false;
        platform::LoginItem::install(nullptr);
        platform::PowerControl::install(nullptr);
    }

    // Claude Code and Codex both present with the hooks installed.
    void installHooks() {
        // Both agent folders must exist for AgentHooks to treat the agents as present and write
        // their hooks.
        QDir().mkpath(home.file(".claude"));
        QDir().mkpath(home.file(".codex"));
        ASSERT_TRUE(AgentHooks::live().install(QDateTime::currentDateTimeUtc()));
    }

    TempHome home;
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
};

// Whether any timer of the model's services is running.
bool anyTimerRunning(const AppModel& model) {
    for (QObject* service : std::initializer_list<QObject*>{
             &model.engine(), &model.notifier(), &model.battery(), &model.memory(),
             &model.thermal(), &model.sensors(), &model.load(), &model.lock(), &model.process(),
             &model.diagnosis()})
        for (QTimer* t : service->findChildren<QTimer*>())
            if (t->isActive()) return true;
    return false;
}

} // namespace

// The journal records each build and each start. Everything is built first, then the login item is
// read and the cloud link is made, then the services start in a fixed order, ending with the job
// registry.
TEST_F(AppModelTest, BuildsAndStartsInOrder) {
    ServiceJournal journal;
    AppModel model(journal);
    const QStringList expected{
        "Updater",
        "UsageHistory",
        "SetupChecks",
        "JobRegistry",
        "readHooks",
        "BrowserTabsReader",
        "Analytics",
        "migratePreferences",
        "migrateLegacyNames",
        "AwakeEngine",
        "Notifier",
        "AgentWatcher",
        "BatteryMonitor",
        "MemoryMonitor",
        "ThermalMonitor",
        "SensorMonitor",
        "LoadMonitor",
        "LockMonitor",
        "ProcessMonitor",
        "DiagnosisEngine",
        "loginItemEnabled",
        "CloudSync",
        "CloudSync.start",
        "NetworkInfo.start",
        "AgentWatcher.start",
        "BatteryMonitor.start",
        "MemoryMonitor.start",
        "HardwareInfo.load",
        "ThermalMonitor.start",
        "SensorMonitor.start",
        "LoadMonitor.start",
        "LockMonitor.start",
        "ProcessMonitor.start",
        "DiagnosisEngine.start",
        "Analytics.start",
        "SetupChecks.refresh",
        "JobRegistry.start(5)",
    };
    // Comparing joined strings gives a readable difference when the order changes.
    EXPECT_EQ(journal.steps.join(", "), expected.join(", "));
}

TEST_F(AppModelTest, HookStatesAreReadBeforeTheLegacyMigrationRewritesThem) {
    installHooks();
    // A Claude Code settings file still naming the former helper: the migration rewrites it.
    const QString settings = home.file(".claude/settings.json");
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // Swapping the helper path for the former one makes the hooks read as not installed before the
    // model starts.
    text.replace("Application Support/Tolvenor/hooks/tolvenor-agent-event",
                 "Application Support/Sondrel/hooks/sondrel-agent-event");
    home.write(".claude/settings.json", text);
    ASSERT_FALSE(isInstalled(AgentHooks::live().state("claude")));

    ServiceJournal journal;
    AppModel model(journal);
    // The hooks are read off the main thread, so the test waits for the result.
    ASSERT_TRUE(waitUntil([&] { return model.hooksRead(); }));
    EXPECT_FALSE(isInstalled(model.hooks().of("claude"))); // what the person had at launch
    // The file on disk was rewritten by the migration that runs after the read.
    EXPECT_TRUE(isInstalled(AgentHooks::live().state("claude")));
}

namespace {

// A start whose reading of the agents' files waits until the test lets it go (at the latest
// when the journal goes).
class HeldReading : public ServiceJournal {
public:
    // Releasing in the destructor lets a reading still waiting on the pool finish.
    ~HeldReading() override { release(); }
    std::function<AgentHooks::Status()> readHooks() override {
        // The lambda holds its own copy of the reader and of the shared semaphore, so it can keep
        // waiting after the journal is gone.
        return [read = ServiceJournal::readHooks(), gate = gate_] {
            // The semaphore starts with zero permits, so this blocks until release().
            gate->acquire();
            return read();
        };
    }
    // released_ keeps the destructor from adding a second permit after an explicit release.
    void release() {
        if (!released_) gate_->release();
        released_ = true;
    }

private:
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>(0);
    bool released_ = false;
};

} // namespace

TEST_F(AppModelTest, TheStartNeverWaitsOnTheAgentsFilesAndClaimsNoStateMeanwhile) {
    // A settings file of 2 GB (sparse: it costs no disk) and a pipe where config.toml belongs.
    QDir().mkpath(home.file(".claude"));
    QDir().mkpath(home.file(".codex"));
    {
        QFile huge(home.file(".claude/settings.json"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // 2 << 30 bytes is 2 GiB.
        ASSERT_TRUE(huge.resize(qint64(2) << 30));
    }
    // A FIFO blocks a reader until a writer opens it, so a naive read of config.toml would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file(".codex/config.toml")).constData(), 0600), 0);

    HeldReading journal;
    // While the reading is held, the model lists no hook entries, says they cannot be set and
    // shows the reading line with no action or hint.
    AppModel model(journal); // returns while the reading is held
    EXPECT_FALSE(model.hooksRead());
    EXPECT_TRUE(model.hooks().entries().empty());
    EXPECT_FALSE(SetupChecks::inputs(model).agentHooksSettable);
    const AgentHooksRowModel row = AgentHooksRowModel::of(model, false);
    EXPECT_EQ(row.statusLine, AgentHooksRowModel::readingLine);
    EXPECT_FALSE(row.action);
    EXPECT_FALSE(row.hint);
    // An agent seen at work is not offered the hooks while their state is not known.
    Workload agent;
    agent.title = "api";
    agent.hasAgent = true;
    // A pid 100000 above the program's own, so the workload is not dropped as the program's own.
    agent.pids = {ProcInfo::ownPID() + 100000};
    model.process().setWorkloads({agent});
    // Polls the facts:agents detector and reports whether any upserted job carries an offer.
    const auto offers = [&] {
        for (const auto& detector : model.jobs().detectors())
            if (detector->name() == "facts:agents")
                for (const JobUpdate& update : detector->poll(QDateTime::currentDateTimeUtc(), {}))
                    if (update.upserted() && update.upserted()->offer) return true;
        return false;
    };
    EXPECT_FALSE(offers());

    int changed = 0;
    QObject::connect(&model, &AppModel::hooksChanged, [&] { ++changed; });
    // Lets the held reading finish; the model then emits hooksChanged exactly once.
    journal.release();
    ASSERT_TRUE(waitUntil([&] { return model.hooksRead(); }));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(model.hooks().of("claude"),
              AgentHooks::State(
                  AgentHooks::Blocked{"settings.json is too large to read, so it's left alone"}));
    EXPECT_EQ(model.hooks().of("codex"),
              AgentHooks::State(
                  AgentHooks::Blocked{"config.toml isn't a regular file, so it's left alone"}));
    // With both agents blocked rather than installed, the exact offer now appears.
    EXPECT_TRUE(offers());
    EXPECT_EQ(AgentHooksRowModel::of(model, false).statusLine,
              "Claude Code: settings.json is too large to read, so it's left alone \u00B7 Codex: "
              "config.toml isn't a regular file, so it's left alone");
}

TEST_F(AppModelTest, InertModelStartsNothingAndReadsNoHooks) {
    installHooks();
    // The legacy folder survives an inert model because the legacy-name migration does not run,
    // but a live model removes it.
    QDir().mkpath(home.file("Library/Application Support/Sondrel"));
    Runtime::inert = true;

    ServiceJournal journal;
    {
        AppModel model(journal);
        // Compared with the live order there is no readHooks, no migrateLegacyNames and no start
        // step.
        EXPECT_EQ(
            journal.steps.join(", "),
            (QStringList{
                 "Updater",           "UsageHistory",    "SetupChecks",        "JobRegistry",
                 "BrowserTabsReader", "Analytics",       "migratePreferences", "AwakeEngine",
                 "Notifier",          "AgentWatcher",    "BatteryMonitor",     "MemoryMonitor",
                 "ThermalMonitor",    "SensorMonitor",   "LoadMonitor",        "LockMonitor",
                 "ProcessMonitor",    "DiagnosisEngine", "loginItemEnabled",   "CloudSync"})
                .join(", "));
        EXPECT_TRUE(isAbsent(model.hooks().of("claude")));
        EXPECT_TRUE(isAbsent(model.hooks().of("codex")));
        // Wired all the same.
        EXPECT_TRUE(bool(model.thermal().culpritSampler));
        EXPECT_TRUE(bool(model.thermal().temperatureSampler));
        EXPECT_TRUE(bool(model.watcher().peakSampler));
        // The job detectors are wired even when inert.
        EXPECT_EQ(model.jobs().detectors().size(), 6u);
        EXPECT_FALSE(bool(model.battery().onPowerChange));
        // Installing while inert changes no file and reads none back.
        model.installAgentHooks();
        EXPECT_TRUE(isAbsent(model.hooks().of("claude")));
    }
    EXPECT_TRUE(QFileInfo(home.file("Library/Application Support/Sondrel")).isDir());

    // The real factory, with real starts: still no timer runs.
    AppModel model;
    // Runs queued events so any deferred start would have happened before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(anyTimerRunning(model));
    // No power state was changed.
    EXPECT_EQ(power.changeCalls(), 0);
}

TEST_F(AppModelTest, LiveModelRunsItsServicesAndReadsTheHooks) {
    installHooks();
    QDir().mkpath(home.file("Library/Application Support/Sondrel"));
    AppModel model;
    ASSERT_TRUE(waitUntil([&] { return model.hooksRead(); }));
    EXPECT_TRUE(isInstalled(model.hooks().of("claude")));
    EXPECT_TRUE(isInstalled(model.hooks().of("codex")));
    EXPECT_TRUE(anyTimerRunning(model));
    EXPECT_FALSE(QFileInfo::exists(home.file("Library/Application Support/Sondrel")));
}

TEST_F(AppModelTest, CallbacksGiveNothingOnceTheModelIsGone) {
    ServiceJournal journal;
    auto model = std::make_unique<AppModel>(journal);

    // The program's own workload shows the highest CPU (300), yet the culprit must be ffmpeg at
    // 180.
    Workload own;
    own.title = "tolvenor";
    own.cpu = 300;
    own.pids = {ProcInfo::ownPID()};
    Workload busy;
    busy.title = "ffmpeg";
    busy.lead = "ffmpeg";
    busy.cpu = 180;
    busy.pids = {ProcInfo::ownPID() + 100000};
    model->process().setWorkloads({own, busy});

    auto culprit = model->thermal().culpritSampler;
    ASSERT_TRUE(culprit);
    const auto alive = culprit();
    ASSERT_TRUE(alive);
    EXPECT_DOUBLE_EQ(alive->percent, 180); // the program's own workload is never blamed

    model.reset();
    // The copied sampler outlives the model and returns nothing once it is gone.
    EXPECT_FALSE(culprit());
}

TEST_F(AppModelTest, TemperatureSamplersReadTheSensorMonitor) {
    platform::FakeSensors sensors;
    platform::Sensors::install(&sensors);
    // The fake reports one temperature, 61.5.
    sensors.setTemperatures({61.5});
    ServiceJournal journal;
    auto model = std::make_unique<AppModel>(journal);
    auto thermal = model->thermal().temperatureSampler;
    auto peak = model->watcher().peakSampler;
    ASSERT_TRUE(thermal && peak);
    EXPECT_FALSE(thermal()); // no reading yet
    EXPECT_FALSE(peak().temp);

    // The journal starts nothing, so the sensor monitor is started by hand.
    model->sensors().start();
    EXPECT_TRUE(waitUntil([&] { return model->sensors().cpuTemperature().has_value(); }));
    EXPECT_EQ(thermal(), 61.5);
    EXPECT_EQ(peak().temp, 61.5);

    model.reset();
    EXPECT_FALSE(thermal());
    EXPECT_FALSE(peak().temp);
    platform::Sensors::install(nullptr);
}

TEST_F(AppModelTest, LaunchAtLoginMirrorsTheRegistration) {
    // The model reads the registration once when it is built.
    login.registered = true;
    ServiceJournal journal;
    AppModel model(journal);
    EXPECT_TRUE(model.launchAtLogin());

    struct Case {
        const char* name;
        bool startRegistered;
        bool fails;
        bool on;
        bool expect;
    } cases[] = {
        {"on succeeds", false, false, true, true},
        {"on fails while the system reports it off", false, true, true, false},
        {"off succeeds", true, false, false, false},
        {"off fails while the system still has it", true, true, false, true},
    };
    int changed = 0;
    QObject::connect(&model, &AppModel::launchAtLoginChanged, [&] { ++changed; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login.registered = c.startRegistered;
        // A set failure string makes the fake refuse the change, so the model reports what the
        // system still has.
        login.failure = c.fails ? std::optional<QString>("denied") : std::nullopt;
        model.setLaunchAtLogin(c.on);
        EXPECT_EQ(model.launchAtLogin(), c.expect);
    }
    EXPECT_EQ(changed, 2); // true, true, false, false, true: two changes
}

TEST_F(AppModelTest, HookInstallWithABrokenClaudeSettingsFileStillReadsCodex) {
    // Valid JSON, but an array rather than an object.
    home.write(".claude/settings.json", "[1, 2, 3]\n");
    QDir().mkpath(home.file(".codex"));
    ServiceJournal journal;
    AppModel model(journal);
    ASSERT_TRUE(waitUntil([&] { return model.hooksRead(); }));
    ASSERT_TRUE(isNotInstalled(model.hooks().of("codex")));

    int changed = 0;
    QObject::connect(&model, &AppModel::hooksChanged, [&] { ++changed; });
    // Installing carries on to Codex even though Claude's file blocks it, and signals a single
    // change for both.
    model.installAgentHooks();
    const AgentHooks::Blocked* blocked = blockedState(model.hooks().of("claude"));
    ASSERT_NE(blocked, nullptr);
    EXPECT_FALSE(blocked->reason.isEmpty());
    EXPECT_TRUE(isInstalled(model.hooks().of("codex")));
    EXPECT_EQ(changed, 1);

    // Removing returns Codex to not installed, while Claude stays blocked.
    model.removeAgentHooks();
    EXPECT_TRUE(isNotInstalled(model.hooks().of("codex")));
    EXPECT_NE(blockedState(model.hooks().of("claude")), nullptr);
}

TEST_F(AppModelTest, ObservedFieldsStaySilentOnEqualValues) {
    ServiceJournal journal;
    AppModel model(journal);
    // Starts at the distant past, with no timer and no pong.
    EXPECT_EQ(model.liveUntil(), distantPast());
    EXPECT_EQ(model.liveTimer(), nullptr);
    EXPECT_FALSE(model.lastPong());

    int until = 0;
    QObject::connect(&model, &AppModel::liveUntilChanged, [&] { ++until; });
    int pong = 0;
    QObject::connect(&model, &AppModel::lastPongChanged, [&] { ++pong; });
    int timer = 0;
    QObject::connect(&model, &AppModel::liveTimerChanged, [&] { ++timer; });
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QTimer t;
    // The same values are set twice; only the first round emits a signal.
    for (int i = 0; i < 2; ++i) {
        model.setLiveUntil(at);
        model.setLastPong(at);
        model.setLiveTimer(&t);
    }
    EXPECT_EQ(until, 1);
    EXPECT_EQ(pong, 1);
    EXPECT_EQ(timer, 1);
}

TEST_F(AppModelTest, JobDetectorsShareOneSpoolAndChangesBecomePings) {
    ServiceJournal journal;
    AppModel model(journal);
    const auto& detectors = model.jobs().detectors();
    QStringList names;
    for (const auto& d : detectors)
        names << d->name();
    // The detectors run in a fixed order, with the hook detectors first.
    EXPECT_EQ(names.join(", "), "exact:claude-code, exact:codex, exact:media-encoder-log, "
                                "facts:sleep-assertion, exact:agent-plan, facts:agents");
    ASSERT_EQ(detectors.size(), 6u);
    auto claude = std::dynamic_pointer_cast<ClaudeCodeHooks>(detectors[0]);
    auto codex = std::dynamic_pointer_cast<CodexNotify>(detectors[1]);
    ASSERT_TRUE(claude && codex);
    // One hook detector per hook kit, in the list's order, all over the one spool.
    for (size_t i = 0; i < HookKits::all().size(); ++i) {
        const auto hook = std::dynamic_pointer_cast<SpoolDetector>(detectors.at(i));
        ASSERT_TRUE(hook);
        EXPECT_EQ(hook->agent(), HookKits::all()[i]->agent());
        EXPECT_EQ(hook->spool(), claude->spool());
    }
    auto sleep = std::dynamic_pointer_cast<SleepAssertionDetector>(detectors[3]);
    ASSERT_TRUE(sleep);
    // minHold 60, maxHold 43200 (twelve hours in seconds) and follow 120.
    EXPECT_EQ(sleep->minHold(), 60);
    EXPECT_EQ(sleep->maxHold(), 43200);
    EXPECT_EQ(sleep->follow(), 120);
    ASSERT_TRUE(sleep->telemetry());
    EXPECT_EQ(
        sleep->telemetry()->file(),
        std::optional<QString>(home.file("Library/Application Support/Tolvenor/busy-apps.json")));
    EXPECT_EQ(claude->spool()->folder(),
              home.file("Library/Application Support/Tolvenor/agent-events"));

    QStringList kinds;
    // Collects the kind of every event sent to the cloud.
    model.notifier().setCloudEventSink(
        [&](const QString&, const QString&, const QString& kind) { kinds << kind; });

    // A Claude Code session asks for permission while the person is away: one stalled ping.
    QDir().mkpath(home.file("code/shop"));
    const QString spool = "Library/Application Support/Tolvenor/agent-events/";
    const QString cwd = home.file("code/shop");
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    // The three hook events of one session. %1 stands for the session's working folder.
    const char* events[] = {
        R"({"session_id":"s1","cwd":"%1","hook_event_name":"UserPromptSubmit"})",
        R"({"session_id":"s1","cwd":"%1","hook_event_name":"PermissionRequest","tool_name":"Bash"})",
        R"({"session_id":"s1","cwd":"%1","hook_event_name":"Notification",)"
        R"("notification_type":"permission_prompt","message":"Claude needs your permission"})",
    };
    int n = 0;
    for (const char* event : events) {
        // Files claude-1-1.json through claude-1-3.json. Each is followed by a tick one second
        // later, so the events are read in order.
        home.write(spool + QStringLiteral("claude-1-%1.json").arg(++n),
                   QString::fromLatin1(event).arg(cwd).toUtf8());
        model.jobs().tick(t0.addSecs(n));
    }
    EXPECT_EQ(model.jobs().needingYou(), 1);
    EXPECT_EQ(kinds, QStringList{"stalled"});
}

TEST_F(AppModelTest, AgentJobsComeFromTheModelsWorkloads) {
    ServiceJournal journal;
    AppModel model(journal);
    const QString root = home.file("wt-cart");
    home.write("wt-cart/.agent-status.json",
               R"({"goal":"cart","state":"blocked","subtasks":[{"text":"ask","done":false}]})");
    Workload mine;
    mine.kind = Workload::Kind::worktree;
    mine.title = "wt-us";
    mine.hasAgent = true;
    mine.root = root;
    mine.pids = {ProcInfo::ownPID()};
    model.process().setWorkloads({mine});
    model.jobs().tick(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(model.jobs().jobs().empty()); // the program's own workload is never an agent's

    Workload agent = mine;
    agent.title = "wt-cart";
    agent.pids = {ProcInfo::ownPID() + 100000};
    model.process().setWorkloads({mine, agent});
    model.jobs().tick(QDateTime::currentDateTimeUtc());
    QStringList detectors;
    for (const auto& [id, job] : model.jobs().jobs())
        detectors << job.detector;
    detectors.sort();
    // The blocked plan with an open step and the agent facts each make a job. Only the plan needs
    // the person.
    EXPECT_EQ(detectors, (QStringList{"exact:agent-plan", "facts:agents"}));
    EXPECT_EQ(model.jobs().needingYou(), 1);
}

TEST_F(AppModelTest, PeakSamplerReadsTheMemoryInUse) {
    platform::FakeHostStatistics host;
    platform::HostStatistics::install(&host);
    // 6 << 30 bytes is read back as 6.0 GB.
    host.setUsedMemory(6ull << 30);
    ServiceJournal journal;
    auto model = std::make_unique<AppModel>(journal);
    auto peak = model->watcher().peakSampler;
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak().ram, 0.0); // nothing read yet

    model->memory().tick();
    EXPECT_TRUE(waitUntil([&] { return model->memory().usedGB() == 6.0; }));
    EXPECT_EQ(peak().ram, 6.0);
    EXPECT_EQ(peak().temp, std::nullopt); // no temperature source is wired yet

    model.reset();
    // The sampler returns zero after the model is gone.
    EXPECT_EQ(peak().ram, 0.0);
    // Waits for the memory reading started on the pool before uninstalling the fake.
    QThreadPool::globalInstance()->waitForDone();
    platform::HostStatistics::install(nullptr);
}

TEST_F(AppModelTest, DiagnosisIsGivenTheModelsServices) {
    ServiceJournal journal;
    AppModel model(journal);
    DiagnosisEngine& diagnosis = model.diagnosis();
    EXPECT_EQ(diagnosis.notifier(), &model.notifier());
    // A 90-second sustained window.
    EXPECT_DOUBLE_EQ(diagnosis.sustainedWindow(), 90);
    EXPECT_TRUE(diagnosis.notifiedNames().empty());
    // Nothing is active yet, and nothing is notified.
    EXPECT_FALSE(diagnosis.activeName());
    // Nothing is busy yet: a tick names nothing.
    diagnosis.evaluate();
    EXPECT_FALSE(diagnosis.activeName());
    EXPECT_TRUE(diagnosis.findChildren<QTimer*>().isEmpty()); // the journal starts nothing
}

TEST_F(AppModelTest, EverySampleIsBookedInTheUsageHistoryOnBattery) {
    // Clears the stored usage hours so the check sees only this test's samples.
    platform::Defaults::standard().remove(QStringLiteral("usageHours.v1"));
    platform::FakeProcessTable table;
    platform::ProcessTable::install(&table);
    platform::FakeProcessTable::Process encoder;
    encoder.identity.ppid = 1;
    // Owned by the current user, so the monitor counts it.
    encoder.identity.uid = uint32_t(::getuid());
    encoder.identity.shortName = QStringLiteral("ffmpeg");
    encoder.path = QStringLiteral("/usr/bin/ffmpeg");
    table.put(4242, encoder);

    ServiceJournal journal;
    AppModel model(journal);
    // Puts the battery monitor into a fixed reading that the test treats as running on battery.
    model.battery().fixture(true, 50, false, false);
    model.process().tick(); // lays the baseline
    ASSERT_TRUE(waitUntil([&] { return !model.process().lastRecords().empty(); }));
    // 2,000,000,000 ns is two seconds of CPU between the two ticks.
    encoder.usage->cpuTimeNs = 2'000'000'000;
    table.put(4242, encoder);
    model.process().tick();
    ASSERT_TRUE(waitUntil([&] {
        return !model.usage().hours().empty() &&
               model.usage().hours().back().cpuSeconds.count(QStringLiteral("ffmpeg"));
    }));

    const auto& hour = model.usage().hours().back();
    // On battery, the same sample also books energy to ffmpeg.
    EXPECT_TRUE(hour.batteryJoules.count(QStringLiteral("ffmpeg")));
    QThreadPool::globalInstance()->waitForDone();
    platform::ProcessTable::install(nullptr);
}

TEST_F(AppModelTest, HookSessionsLiveAsLongAsTheSamplersPassHoldsTheAgent) {
    // No pass over the table yet: an empty table gives none.
    platform::FakeProcessTable table;
    platform::ProcessTable::install(&table);
    ServiceJournal journal;
    AppModel model(journal);
    const QString spool = "Library/Application Support/Tolvenor/agent-events/";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime y2023 = QDateTime::fromString("2023-03-01T09:00:00Z", Qt::ISODate);
    int n = 0;
    // Writes one PermissionRequest spool file and sets its access and modification times to `at`
    // with utimes, so the file's age matches the event time.
    const auto put = [&](const QString& session, const QString& folder, const QDateTime& at) {
        const QString path = home.write(
            spool + QStringLiteral("claude-%1-%2.json").arg(at.toSecsSinceEpoch()).arg(++n),
            QStringLiteral(
                R"({"session_id":"%1","cwd":"%2","hook_event_name":"PermissionRequest"})")
                .arg(session, home.file(folder))
                .toUtf8());
        const time_t seconds = time_t(at.toSecsSinceEpoch());
        const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    };
    put("old", "code/old", y2023);
    put("open", "code/shop/web", y2023);
    // Thirty seconds old, still inside the grace.
    put("new", "code/new", now.addSecs(-30));

    // Before the first pass over the processes: the fresh prompt shows, the old ones wait.
    model.jobs().tick(now);
    QStringList ids;
    for (const QJsonValue& job : model.jobs().wire())
        ids << job["id"].toString();
    // Without a pass over the processes, only the fresh session shows; the two 2023 sessions are
    // held back.
    EXPECT_EQ(ids, QStringList{"claude:new"});

    // Claude Code as npm installs run it, under node, still runs in the shop checkout; the
    // sampler's pass holds it.
    platform::FakeProcessTable::Process node;
    node.identity.ppid = 1;
    node.identity.uid = uint32_t(::getuid());
    node.identity.shortName = "node";
    node.path = "/usr/bin/node";
    node.cwd = home.file("code/shop");
    // The command line of Claude Code under node, as an npm install runs it.
    node.command = "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js";
    table.put(ProcInfo::ownPID() + 100000, node);
    // Runs the sampler's pass over the fake table.
    ASSERT_TRUE(table.pass(0));
    model.jobs().tick(now.addSecs(5));
    ids.clear();
    for (const QJsonValue& job : model.jobs().wire())
        ids << job["id"].toString();
    ids.sort();
    // code/shop/web lies inside node's working folder code/shop, so the open session is held.
    // code/old is not, so the old session stays hidden.
    EXPECT_EQ(ids, (QStringList{"claude:new", "claude:open"}));
    EXPECT_EQ(model.jobs().needingYou(), 2);

    // The new session's agent never showed up: it ends after the grace; the open one stays.
    model.jobs().tick(now.addSecs(-30 + SpoolDetector::graceSeconds));
    EXPECT_EQ(model.jobs().jobs().at("claude:new").stateWord(), "done");
    EXPECT_EQ(model.jobs().needingYou(), 1);
    // An hour later the open session still needs the person, because its agent is still present.
    model.jobs().tick(now.addSecs(3600));
    EXPECT_EQ(model.jobs().jobs().at("claude:open").stateWord(), "needs-you");
    QThreadPool::globalInstance()->waitForDone();
    platform::ProcessTable::install(nullptr);
}
