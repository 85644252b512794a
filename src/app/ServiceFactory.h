#pragma once
// How the application model makes and starts its services, and reads and migrates what lies
// outside the program. The model decides the order; this class carries out each step. Tests
// derive from it to write the steps down or to keep services from running.

#include "jobs/AgentHooks.h"

#include <memory>
#include <QDateTime>

class AgentWatcher;
class Analytics;
class AwakeEngine;
class BatteryMonitor;
class JobRegistry;
class LoadMonitor;
class LockMonitor;
class MemoryMonitor;
class Notifier;
class ProcessMonitor;
class SetupChecks;
class SensorMonitor;
class ThermalMonitor;
class Updater;

class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;

    virtual std::unique_ptr<Updater> makeUpdater();
    virtual std::unique_ptr<SetupChecks> makeSetupChecks();
    virtual std::unique_ptr<JobRegistry> makeJobs();
    // The Claude Code state, then the Codex state, from the current user's files.
    virtual AgentHooks::Status readHooks();
    // Carries an installation under the former product name over; the outcome is not used.
    virtual void migrateLegacyNames(const QDateTime& now);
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
    virtual void startAnalytics(Analytics& analytics);
    virtual void refreshSetup(SetupChecks& setup);
    virtual void startJobs(JobRegistry& jobs, double seconds);

    // The one that builds the real services.
    static ServiceFactory& standard();
};
