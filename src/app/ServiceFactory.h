#pragma once
// How the application model makes and starts its services, and reads and migrates what lies
// outside the program. The model decides the order; this class carries out each step. Tests
// derive from it to write the steps down or to keep services from running.

#include "cloud/CloudSync.h"
#include "jobs/AgentHooks.h"

#include <functional>
#include <memory>
#include <QDateTime>

class AgentWatcher;
class Analytics;
class AwakeEngine;
class BatteryMonitor;
class BrowserTabsReader;
class DiagnosisEngine;
class JobRegistry;
class LoadMonitor;
class LockMonitor;
class MemoryMonitor;
class Notifier;
class ProcessMonitor;
class SetupChecks;
class SensorMonitor;
class ThermalMonitor;
class UsageHistory;
class Updater;

class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;

    virtual std::unique_ptr<Updater> makeUpdater();
    // The hourly usage, loaded from the user defaults.
    virtual std::unique_ptr<UsageHistory> makeUsage();
    virtual std::unique_ptr<SetupChecks> makeSetupChecks();
    virtual std::unique_ptr<JobRegistry> makeJobs();
    // The browser-tab count, with the person's switch as it was left.
    virtual std::unique_ptr<BrowserTabsReader> makeBrowserTabs();
    // Reading the Claude Code state, then the Codex state, from the current user's files. Made
    // here, run on a thread of the pool: an agent's file may be slow to read, and the start
    // never waits on one.
    virtual std::function<AgentHooks::Status()> readHooks();
    // Carrying an installation under the former product name over (the outcome is not used).
    // Made here, run on the same thread as the hook states' reading, after it.
    virtual std::function<void()> migrateLegacyNames(const QDateTime& now);
    // Over the user defaults, with the build's key, host and details switch.
    virtual std::unique_ptr<Analytics> makeAnalytics();
    // Copies the settings of the app's former identifier into its defaults, once.
    virtual void migratePreferences();

    virtual std::unique_ptr<AwakeEngine> makeEngine();
    virtual std::unique_ptr<Notifier> makeNotifier();
    virtual std::unique_ptr<AgentWatcher> makeWatcher(AwakeEngine& engine, Notifier& notifier);
    virtual std::unique_ptr<BatteryMonitor> makeBattery(AwakeEngine& engine, Notifier& notifier);
    virtual std::unique_ptr<MemoryMonitor> makeMemory();
    virtual std::unique_ptr<ThermalMonitor> makeThermal(AwakeEngine& engine, Notifier& notifier);
    virtual std::unique_ptr<SensorMonitor> makeSensors();
    virtual std::unique_ptr<LoadMonitor> makeLoad();
    virtual std::unique_ptr<LockMonitor> makeLock();
    virtual std::unique_ptr<ProcessMonitor> makeProcess();
    virtual std::unique_ptr<DiagnosisEngine>
    makeDiagnosis(ProcessMonitor& process, Notifier& notifier, AgentWatcher& watcher);
    // Whether the program is registered to start at login.
    virtual bool loginItemEnabled();

    // The network-name loop (once per process).
    virtual void startNetwork();
    virtual void startWatcher(AgentWatcher& watcher);
    virtual void startBattery(BatteryMonitor& battery);
    virtual void startMemory(MemoryMonitor& memory);
    // The one background read of the hardware description.
    virtual void loadHardware();
    virtual void startThermal(ThermalMonitor& thermal);
    virtual void startSensors(SensorMonitor& sensors);
    virtual void startLoad(LoadMonitor& load);
    virtual void startLock(LockMonitor& lock);
    virtual void startProcess(ProcessMonitor& process);
    virtual void startDiagnosis(DiagnosisEngine& diagnosis);
    virtual void startAnalytics(Analytics& analytics);
    virtual void refreshSetup(SetupChecks& setup);
    virtual void startJobs(JobRegistry& jobs, double seconds);
    // The link to the phone, over the given status provider and command handler.
    virtual std::unique_ptr<CloudSync> makeCloud(CloudSync::StatusProvider statusProvider,
                                                 CloudSync::CommandHandler commandHandler);
    virtual void startCloud(CloudSync& cloud);

    // The one that builds the real services.
    static ServiceFactory& standard();
};
