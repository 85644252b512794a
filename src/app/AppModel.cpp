#include "app/AppModel.h"

#include "analytics/Analytics.h"
#include "app/AgentWorkloads.h"
#include "app/CommandRouter.h"
#include "app/LiveMode.h"
#include "app/ServiceFactory.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/Notifier.h"
#include "awake/ThermalMonitor.h"
#include "cloud/CloudSync.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/AgentFactsDetector.h"
#include "jobs/AgentPlanDetector.h"
#include "jobs/BusyAppsLog.h"
#include "jobs/HookSpool.h"
#include "jobs/JobPolicy.h"
#include "jobs/JobRegistry.h"
#include "jobs/LiveSystem.h"
#include "jobs/MediaEncoderLog.h"
#include "jobs/SleepAssertionDetector.h"
#include "jobs/SpoolDetector.h"
#include "machine/BrowserTabsReader.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "machine/UsageHistory.h"
#include "platform/DistantPast.h"
#include "platform/LoginItem.h"
#include "platform/OffMainThread.h"
#include "platform/Runtime.h"
#include "process/ProcessMonitor.h"
#include "process/ProcInfo.h"
#include "record/MachineStatus.h"
#include "status/StatusBuilder.h"

#include <QPointer>

AppModel::AppModel() : AppModel(ServiceFactory::standard()) {}

AppModel::AppModel(ServiceFactory& factory, QObject* parent)
    : QObject(parent), liveUntil_(distantPast()) {
    const bool inert = Runtime::inert.load();

    updater_ = factory.makeUpdater();
    usage_ = factory.makeUsage();
    setup_ = factory.makeSetupChecks();
    jobs_ = factory.makeJobs();

    // The hook states are read before the legacy migration may rewrite the agents' files, so
    // they show what the person had; both run off the main thread, one after the other. An
    // inert model reads nothing and knows both agents as absent.
    std::function<AgentHooks::Status()> readHooks;
    if (inert)
        hooksRead_ = true;
    else
        readHooks = factory.readHooks();

    browserTabs_ = factory.makeBrowserTabs();
    // Built inert too: an inert process gives it no key, so it counts as not configured.
    analytics_ = factory.makeAnalytics();

    // The former identifier's settings come over even in an inert model.
    factory.migratePreferences();
    if (!inert)
        readAgentFiles(std::move(readHooks),
                       factory.migrateLegacyNames(QDateTime::currentDateTimeUtc()));

    engine_ = factory.makeEngine();
    notifier_ = factory.makeNotifier();
    watcher_ = factory.makeWatcher(*engine_, *notifier_);
    battery_ = factory.makeBattery(*engine_, *notifier_);
    memory_ = factory.makeMemory();
    thermal_ = factory.makeThermal(*engine_, *notifier_);
    sensors_ = factory.makeSensors();
    load_ = factory.makeLoad();
    lock_ = factory.makeLock();
    process_ = factory.makeProcess();
    diagnosis_ = factory.makeDiagnosis(*process_, *notifier_, *watcher_);

    launchAtLogin_ = factory.loginItemEnabled();

    // One reading of the notification service for both: the notifier's, followed by the setup
    // checks as it changes.
    {
        const QPointer<SetupChecks> setup(setup_.get());
        const QPointer<Notifier> notifier(notifier_.get());
        auto follow = [setup, notifier] {
            if (setup && notifier) setup->setNotificationService(notifier->notificationService());
        };
        connect(notifier_.get(), &Notifier::notificationServiceChanged, setup_.get(), follow);
        follow();
    }

    // The cloud link comes last. It holds the model weakly: no snapshot and no command once
    // the model is gone.
    const QPointer<AppModel> self(this);
    setCloud(factory.makeCloud(
        [self]() -> std::optional<MachineStatus> {
            if (!self) return std::nullopt;
            return self->statusPayload();
        },
        [self](const QString& action) { return self && self->handleCommand(action); }));

    // Wiring, for every model, inert or not. Each callback holds what it reads weakly and
    // gives its neutral answer once that is gone.
    // An agent session's peaks: memory in use and the processor's temperature.
    watcher_->peakSampler = [memory = QPointer<MemoryMonitor>(memory_.get()),
                             sensors = QPointer<SensorMonitor>(sensors_.get())] {
        AgentWatcher::PeakSample peak;
        peak.ram = memory ? memory->usedGB() : 0.0;
        if (sensors) peak.temp = sensors->cpuTemperature();
        return peak;
    };
    thermal_->culpritSampler = [process = QPointer<ProcessMonitor>(
                                    process_.get())]() -> std::optional<ThermalMonitor::Culprit> {
        if (!process) return std::nullopt;
        const auto hottest = process->hottest();
        if (!hottest) return std::nullopt;
        return ThermalMonitor::Culprit{hottest->label, hottest->percent};
    };
    wireJobs();
    // The heat alert names the processor's temperature.
    thermal_->temperatureSampler =
        [sensors = QPointer<SensorMonitor>(sensors_.get())]() -> std::optional<double> {
        if (!sensors) return std::nullopt;
        return sensors->cpuTemperature();
    };
    // Every sample is booked in the usage history, on battery when a battery runs the machine.
    process_->setOnSample([usage = std::weak_ptr<UsageHistory>(usage_),
                           battery = QPointer<BatteryMonitor>(battery_.get())](
                              const std::vector<Workload>& workloads, double elapsed) {
        const std::shared_ptr<UsageHistory> history = usage.lock();
        if (!history) return;
        const bool onBattery = battery && battery->hasBattery() && !battery->onAC();
        history->record(workloads, elapsed, onBattery);
    });

    // The phone's side of the status JSON, the notifications as events, and the link's two
    // pushes for the command router and live mode.
    cloud_->setExtrasProvider([self] {
        if (!self) return QJsonObject();
        return QJsonObject{{QStringLiteral("jobs"), self->jobs().wire()},
                           {QStringLiteral("needsYou"), self->jobs().needingYou()}};
    });
    const QPointer<CloudSync> cloud(cloud_.get());
    notifier_->setCloudEventSink(
        [cloud](const QString& title, const QString& body, const QString& kind) {
            if (cloud) cloud->publishEvent(title, body, kind);
        });
    pushLive = [cloud] {
        if (cloud) cloud->pushLive();
    };
    publishChanges = [cloud](const QString& key, const std::vector<FileChangeInfo>& changes) {
        if (cloud) cloud->publishChanges(key, changes);
    };

    if (inert) return;

    factory.startCloud(*cloud_);
    factory.startNetwork();
    factory.startWatcher(*watcher_);
    // A charger plugged in or out reaches the phone at once, after the battery monitor's turn.
    battery_->onPowerChange = [cloud] {
        QMetaObject::invokeMethod(
            cloud,
            [cloud] {
                if (cloud) cloud->pushNow();
            },
            Qt::QueuedConnection);
    };
    factory.startBattery(*battery_);
    factory.startMemory(*memory_);
    factory.loadHardware();
    factory.startThermal(*thermal_);
    factory.startSensors(*sensors_);
    factory.startLoad(*load_);
    factory.startLock(*lock_);
    factory.startProcess(*process_);
    factory.startDiagnosis(*diagnosis_);
    const QPointer<AppModel> model(this);
    analytics_->flags = [model] { return model ? model->analyticsFlags() : QVariantMap(); };
    factory.startAnalytics(*analytics_);
    factory.refreshSetup(*setup_);
    factory.startJobs(*jobs_, 5);
}

void AppModel::wireJobs() {
    const AgentHooks live = AgentHooks::live();
    // One spool for every hook detector, so one drain of the folder per tick serves them all.
    auto spool = std::make_shared<HookSpool>(live.spoolFolder());
    auto busyApps =
        std::make_shared<BusyAppsLog>(live.supportFolder() + QStringLiteral("/busy-apps.json"));

    auto sleepHolds = std::make_shared<SleepAssertionDetector>(LiveSystem::sys());
    sleepHolds->setMinHold(60);
    sleepHolds->setMaxHold(43200);
    sleepHolds->setFollow(120);
    sleepHolds->setTelemetry(busyApps);

    // The detectors read the model's current workloads and hook states at every poll, and
    // get nothing once the model is gone.
    const QPointer<AppModel> model(this);
    auto agentWorkloads = [model]() -> std::vector<Workload> {
        if (!model) return {};
        return AgentWorkloads::of(model->process().workloads(), ProcInfo::ownPID());
    };
    auto plans = [agentWorkloads] { return AgentWorkloads::plans(agentWorkloads()); };
    auto groups = [agentWorkloads] { return AgentWorkloads::groups(agentWorkloads()); };
    // Nothing is offered while the hook states are not known yet.
    auto offerExact = [model] {
        return model && model->hooksRead() && AgentWorkloads::offerExact(model->hooks());
    };

    // One hook detector per hook agent, first among the detectors. They end sessions that
    // ended without a word once no process of their agent runs where the session worked; they
    // read the sampler's newest pass for it.
    for (const HookKit* kit : live.kits()) {
        std::shared_ptr<SpoolDetector> detector = kit->detector(spool);
        detector->followProcesses(live.home(), ProcInfo::ownPID());
        jobs_->add(detector);
    }
    jobs_->add(std::make_shared<MediaEncoderLog>(&MediaEncoderLog::findLogs));
    jobs_->add(sleepHolds);
    jobs_->add(std::make_shared<AgentPlanDetector>(plans));
    jobs_->add(std::make_shared<AgentFactsDetector>(groups, offerExact));

    jobs_->setOnChange([model](const std::optional<Job>& before, const Job& after) {
        const std::optional<JobPolicy::Ping> ping = JobPolicy::ping(before, after);
        if (!ping || !model) return;
        model->notifier().send(ping->title, ping->body, ping->kind, ping->critical);
    });
}

AppModel::~AppModel() = default;

QVariantMap AppModel::analyticsFlags() const {
    return {
        {QStringLiteral("agents_watch"), watcher_->enabled()},
        {QStringLiteral("keep_screen_on"), engine_->keepScreenOn()},
        {QStringLiteral("lid_closed_mode"), engine_->lidOverride()},
        {QStringLiteral("launch_at_login"), launchAtLogin_},
        {QStringLiteral("iphone_sync"), cloud_ && cloud_->state().isSyncing()},
        {QStringLiteral("has_battery"), battery_->hasBattery()},
    };
}

void AppModel::setCloud(std::unique_ptr<CloudSync> cloud) {
    cloud_ = std::move(cloud);
    emit cloudChanged();
}

void AppModel::setHooks(const AgentHooks::Status& hooks) {
    storeHooks(hookReadings_.begin(), hooks);
}

void AppModel::storeHooks(uint64_t ticket, const AgentHooks::Status& hooks) {
    // A reading started before another that has landed already is out of date.
    if (!hookReadings_.wins(ticket)) return;
    if (hooksRead_ && hooks_ == hooks) return;
    hooks_ = hooks;
    hooksRead_ = true;
    emit hooksChanged();
}

void AppModel::readAgentFiles(std::function<AgentHooks::Status()> read,
                              std::function<void()> then) {
    const uint64_t ticket = hookReadings_.begin();
    ++hookReadingsUnderWay_;
    OffMainThread::run(
        this, OffMainThread::userInitiated,
        [read = std::move(read), then = std::move(then)] {
            AgentHooks::Status status = read();
            if (then) then();
            return status;
        },
        [ticket](AppModel* model, AgentHooks::Status status) {
            --model->hookReadingsUnderWay_;
            model->storeHooks(ticket, status);
        });
}

void AppModel::rereadHooks() {
    if (Runtime::inert.load()) return;
    readAgentFiles([hooks = AgentHooks::live()] { return hooks.status(); }, {});
}

void AppModel::storeLaunchAtLogin(bool on) {
    if (launchAtLogin_ == on) return;
    launchAtLogin_ = on;
    emit launchAtLoginChanged();
}

void AppModel::setLiveUntil(const QDateTime& until) {
    if (liveUntil_ == until) return;
    liveUntil_ = until;
    emit liveUntilChanged();
}

void AppModel::setLiveTimer(QTimer* timer) {
    if (liveTimer_ == timer) return;
    liveTimer_ = timer;
    emit liveTimerChanged();
}

void AppModel::setLastPong(const std::optional<QDateTime>& at) {
    if (lastPong_ == at) return;
    lastPong_ = at;
    emit lastPongChanged();
}

void AppModel::refreshHooks() {
    // An inert model never reads the person's agent settings.
    if (Runtime::inert.load()) return;
    setHooks(AgentHooks::live().status());
}

void AppModel::installAgentHooks() {
    AgentHooks::live().installReporting(QDateTime::currentDateTimeUtc());
    refreshHooks();
}

void AppModel::removeAgentHooks() {
    AgentHooks::live().removeReporting(QDateTime::currentDateTimeUtc());
    refreshHooks();
}

void AppModel::setLaunchAtLogin(bool on) {
    platform::LoginItem& item = platform::LoginItem::current();
    const std::optional<QString> error = on ? item.registerApp() : item.unregisterApp();
    storeLaunchAtLogin(error ? item.enabled() : on);
}

bool AppModel::handleCommand(const QString& action) {
    return CommandRouter(*this).handle(action);
}

void AppModel::pushLiveNow() {
    if (pushLive) pushLive();
}

void AppModel::startLive() {
    LiveMode::start(*this);
}

void AppModel::setAwake(bool on) {
    engine_->setDeadline(std::nullopt);
    engine_->setManualOn(false);
    watcher_->setEnabled(on);
}

StatusSources AppModel::statusSources() const {
    return StatusSources{
        .engine = *engine_,
        .watcher = *watcher_,
        .battery = *battery_,
        .memory = *memory_,
        .thermal = *thermal_,
        .sensors = *sensors_,
        .load = *load_,
        .lock = *lock_,
        .process = *process_,
        .usage = *usage_,
        .browserTabs = browserTabs_.get(),
        .cloud = cloud_.get(),
        .lastPong = lastPong_,
        .liveUntil = liveUntil_,
    };
}

MachineStatus AppModel::statusPayload() const {
    return StatusBuilder(statusSources()).statusPayload();
}
