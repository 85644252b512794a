/*
 * Each virtual step of the factory either makes one service by default construction or calls the
 * start, load or refresh of a service the caller hands in, with no logic of its own. Services
 * built over others take them by reference, so the engine and notifier have to exist before the
 * watcher, battery and thermal monitors. Likewise the process monitor, notifier and watcher come
 * before the diagnosis engine. The two closures bind their inputs when made and do their work when
 * called. standard() returns one function-local instance shared by every caller.
 */
#include "app/ServiceFactory.h"

#include "analytics/Analytics.h"
#include "analytics/DefaultsAnalyticsStore.h"
#include "analytics/URLSessionTransport.h"
#include "app/PreferencesMigration.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/Notifier.h"
#include "awake/ThermalMonitor.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/JobRegistry.h"
#include "jobs/LegacyNames.h"
#include "machine/BrowserTabsReader.h"
#include "machine/HardwareInfo.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/NetworkInfo.h"
#include "machine/SensorMonitor.h"
#include "machine/UsageHistory.h"
#include "platform/Defaults.h"
#include "platform/LoginItem.h"
#include "platform/Paths.h"
#include "process/ProcessMonitor.h"

std::unique_ptr<Updater> ServiceFactory::makeUpdater() {
    return std::make_unique<Updater>();
}

std::unique_ptr<SetupChecks> ServiceFactory::makeSetupChecks() {
    return std::make_unique<SetupChecks>();
}

void ServiceFactory::migratePreferences() {
    // Works on the process-wide standard defaults, where the migration's marker keeps later calls
    // from copying again.
    PreferencesMigration::runIfNeeded(platform::Defaults::standard());
}

std::unique_ptr<UsageHistory> ServiceFactory::makeUsage() {
    return std::make_unique<UsageHistory>();
}

std::unique_ptr<JobRegistry> ServiceFactory::makeJobs() {
    return std::make_unique<JobRegistry>();
}

std::unique_ptr<BrowserTabsReader> ServiceFactory::makeBrowserTabs() {
    return std::make_unique<BrowserTabsReader>();
}

std::function<AgentHooks::Status()> ServiceFactory::readHooks() {
    // Where the files are is settled here, on the main thread; only the reading moves.
    return [hooks = AgentHooks::live()] { return hooks.status(); };
}

std::function<void()> ServiceFactory::migrateLegacyNames(const QDateTime& now) {
    // The home paths and the time are captured when the closure is made. A later run therefore
    // uses them as they were then, not as they are when it runs.
    return [home = Paths::home(), codexHome = AgentHooks::live().codexHome(), now] {
        LegacyNames::migrate(home, codexHome, now);
    };
}

std::unique_ptr<Analytics> ServiceFactory::makeAnalytics() {
    // The store and the transport are held by shared pointer; the three optional arguments between
    // them are passed empty.
    return std::make_unique<Analytics>(std::make_shared<DefaultsAnalyticsStore>(), std::nullopt,
                                       std::nullopt, std::nullopt,
                                       std::make_shared<URLSessionTransport>());
}

std::unique_ptr<AwakeEngine> ServiceFactory::makeEngine() {
    return std::make_unique<AwakeEngine>();
}

std::unique_ptr<Notifier> ServiceFactory::makeNotifier() {
    return std::make_unique<Notifier>();
}

// The watcher is built over the engine and notifier handed in, so both must be made first; the
// battery and thermal monitors below take the same pair.
std::unique_ptr<AgentWatcher> ServiceFactory::makeWatcher(AwakeEngine& engine, Notifier& notifier) {
    return std::make_unique<AgentWatcher>(engine, notifier);
}

std::unique_ptr<BatteryMonitor> ServiceFactory::makeBattery(AwakeEngine& engine,
                                                            Notifier& notifier) {
    return std::make_unique<BatteryMonitor>(engine, notifier);
}

std::unique_ptr<MemoryMonitor> ServiceFactory::makeMemory() {
    return std::make_unique<MemoryMonitor>();
}

std::unique_ptr<ThermalMonitor> ServiceFactory::makeThermal(AwakeEngine& engine,
                                                            Notifier& notifier) {
    return std::make_unique<ThermalMonitor>(engine, notifier);
}

std::unique_ptr<SensorMonitor> ServiceFactory::makeSensors() {
    return std::make_unique<SensorMonitor>();
}

std::unique_ptr<LoadMonitor> ServiceFactory::makeLoad() {
    return std::make_unique<LoadMonitor>();
}

std::unique_ptr<LockMonitor> ServiceFactory::makeLock() {
    return std::make_unique<LockMonitor>();
}

std::unique_ptr<ProcessMonitor> ServiceFactory::makeProcess() {
    return std::make_unique<ProcessMonitor>();
}

std::unique_ptr<DiagnosisEngine>
ServiceFactory::makeDiagnosis(ProcessMonitor& process, Notifier& notifier, AgentWatcher& watcher) {
    return std::make_unique<DiagnosisEngine>(process, notifier, watcher);
}

bool ServiceFactory::loginItemEnabled() {
    // Reads the current login-item registration on each call; nothing is cached here.
    return platform::LoginItem::current().enabled();
}

void ServiceFactory::startNetwork() {
    // A static start on NetworkInfo, tied to no object the factory made.
    NetworkInfo::start();
}
void ServiceFactory::startWatcher(AgentWatcher& watcher) {
    watcher.start();
}
void ServiceFactory::startBattery(BatteryMonitor& battery) {
    battery.start();
}
void ServiceFactory::startMemory(MemoryMonitor& memory) {
    memory.start();
}
void ServiceFactory::loadHardware() {
    HardwareInfo::load();
}
void ServiceFactory::startThermal(ThermalMonitor& thermal) {
    thermal.start();
}
void ServiceFactory::startSensors(SensorMonitor& sensors) {
    sensors.start();
}
void ServiceFactory::startLoad(LoadMonitor& load) {
    load.start();
}
void ServiceFactory::startLock(LockMonitor& lock) {
    lock.start();
}
void ServiceFactory::startProcess(ProcessMonitor& process) {
    process.start();
}
void ServiceFactory::startDiagnosis(DiagnosisEngine& diagnosis) {
    diagnosis.start();
}
void ServiceFactory::startAnalytics(Analytics& analytics) {
    analytics.start();
}
void ServiceFactory::refreshSetup(SetupChecks& setup) {
    setup.refresh();
}
void ServiceFactory::startJobs(JobRegistry& jobs, double seconds) {
    // The interval in seconds goes through to the registry unchanged.
    jobs.start(seconds);
}

std::unique_ptr<CloudSync> ServiceFactory::makeCloud(CloudSync::StatusProvider statusProvider,
                                                     CloudSync::CommandHandler commandHandler) {
    // The by-value callbacks are moved on into the cloud link rather than copied a second time.
    return std::make_unique<CloudSync>(std::move(statusProvider), std::move(commandHandler));
}

void ServiceFactory::startCloud(CloudSync& cloud) {
    cloud.start();
}

ServiceFactory& ServiceFactory::standard() {
    // A function-local static, initialised once on the first call; every caller gets the same
    // instance until exit.
    static ServiceFactory real;
    return real;
}
