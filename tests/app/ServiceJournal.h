/*
 * Overrides each ServiceFactory hook so that it appends a label to steps and then defers to the
 * base class. The base class builds the real object, so the model under test gets working
 * services. Hooks that make, migrate, read or check the login item always forward. Hooks that
 * start, load or refresh append their label every time but forward only while runStarts is true. A
 * test can therefore compare the whole sequence of labels without any service actually running.
 */
#pragma once
// A service factory that writes down every step the model asks of it, in order. It makes the
// real services but, unless told otherwise, does not start them, so tests stay quiet.

#include "analytics/Analytics.h"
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
#include "jobs/JobRegistry.h"
#include "machine/BrowserTabsReader.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "machine/UsageHistory.h"
#include "platform/LoginItem.h"
#include "process/ProcessMonitor.h"

#include <QStringList>

// The labels use the type name for construction and "Type.start" (or ".load", ".refresh") for the
// later calls, so a test can tell making a service from starting it.
class ServiceJournal : public ServiceFactory {
public:
    // Labels in call order; the class only appends and never clears them.
    QStringList steps;
    // Read at each gated call, not once, so setting it part way through affects only the later
    // calls.
    bool runStarts = false;

    std::unique_ptr<Updater> makeUpdater() override {
        steps << "Updater";
        // Forwarding returns the base class's own object unchanged, so the journal only adds the
        // log entry.
        return ServiceFactory::makeUpdater();
    }
    std::unique_ptr<SetupChecks> makeSetupChecks() override {
        steps << "SetupChecks";
        return ServiceFactory::makeSetupChecks();
    }
    void migratePreferences() override {
        steps << "migratePreferences";
        ServiceFactory::migratePreferences();
    }
    std::unique_ptr<UsageHistory> makeUsage() override {
        steps << "UsageHistory";
        return ServiceFactory::makeUsage();
    }
    std::unique_ptr<JobRegistry> makeJobs() override {
        steps << "JobRegistry";
        return ServiceFactory::makeJobs();
    }
    std::unique_ptr<BrowserTabsReader> makeBrowserTabs() override {
        steps << "BrowserTabsReader";
        return ServiceFactory::makeBrowserTabs();
    }
    // Logged when the reader is asked for, not when the returned function is later called.
    std::function<AgentHooks::Status()> readHooks() override {
        steps << "readHooks";
        return ServiceFactory::readHooks();
    }
    // As with readHooks, the label marks the request; running the returned callable is left to the
    // caller.
    std::function<void()> migrateLegacyNames(const QDateTime& now) override {
        steps << "migrateLegacyNames";
        return ServiceFactory::migrateLegacyNames(now);
    }
    std::unique_ptr<Analytics> makeAnalytics() override {
        steps << "Analytics";
        return ServiceFactory::makeAnalytics();
    }
    std::unique_ptr<AwakeEngine> makeEngine() override {
        steps << "AwakeEngine";
        return ServiceFactory::makeEngine();
    }
    std::unique_ptr<Notifier> makeNotifier() override {
        steps << "Notifier";
        return ServiceFactory::makeNotifier();
    }
    // The engine and notifier passed here must already exist, so in the journal "AgentWatcher" can
    // only follow "AwakeEngine" and "Notifier".
    std::unique_ptr<AgentWatcher> makeWatcher(AwakeEngine& e, Notifier& n) override {
        steps << "AgentWatcher";
        return ServiceFactory::makeWatcher(e, n);
    }
    std::unique_ptr<BatteryMonitor> makeBattery(AwakeEngine& e, Notifier& n) override {
        steps << "BatteryMonitor";
        return ServiceFactory::makeBattery(e, n);
    }
    std::unique_ptr<MemoryMonitor> makeMemory() override {
        steps << "MemoryMonitor";
        return ServiceFactory::makeMemory();
    }
    std::unique_ptr<ThermalMonitor> makeThermal(AwakeEngine& e, Notifier& n) override {
        steps << "ThermalMonitor";
        return ServiceFactory::makeThermal(e, n);
    }
    std::unique_ptr<SensorMonitor> makeSensors() override {
        steps << "SensorMonitor";
        return ServiceFactory::makeSensors();
    }
    std::unique_ptr<LoadMonitor> makeLoad() override {
        steps << "LoadMonitor";
        return ServiceFactory::makeLoad();
    }
    std::unique_ptr<LockMonitor> makeLock() override {
        steps << "LockMonitor";
        return ServiceFactory::makeLock();
    }
    std::unique_ptr<ProcessMonitor> makeProcess() override {
        steps << "ProcessMonitor";
        return ServiceFactory::makeProcess();
    }
    std::unique_ptr<DiagnosisEngine> makeDiagnosis(ProcessMonitor& p, Notifier& n,
                                                   AgentWatcher& w) override {
        steps << "DiagnosisEngine";
        return ServiceFactory::makeDiagnosis(p, n, w);
    }
    // Forwarded whatever runStarts says, so it reads whichever login item is installed, such as a
    // test's fake.
    bool loginItemEnabled() override {
        steps << "loginItemEnabled";
        return ServiceFactory::loginItemEnabled();
    }
    // The label is written even when the start is skipped, so the journal still shows that the
    // model asked for it.
    void startNetwork() override {
        steps << "NetworkInfo.start";
        if (runStarts) ServiceFactory::startNetwork();
    }
    void startWatcher(AgentWatcher& w) override {
        steps << "AgentWatcher.start";
        if (runStarts) ServiceFactory::startWatcher(w);
    }
    void startBattery(BatteryMonitor& b) override {
        steps << "BatteryMonitor.start";
        if (runStarts) ServiceFactory::startBattery(b);
    }
    void startMemory(MemoryMonitor& m) override {
        steps << "MemoryMonitor.start";
        if (runStarts) ServiceFactory::startMemory(m);
    }
    // Gated like the start hooks, though it is named load.
    void loadHardware() override {
        steps << "HardwareInfo.load";
        if (runStarts) ServiceFactory::loadHardware();
    }
    void startSensors(SensorMonitor& s) override {
        steps << "SensorMonitor.start";
        if (runStarts) ServiceFactory::startSensors(s);
    }
    void startLock(LockMonitor& l) override {
        steps << "LockMonitor.start";
        if (runStarts) ServiceFactory::startLock(l);
    }
    void startThermal(ThermalMonitor& t) override {
        steps << "ThermalMonitor.start";
        if (runStarts) ServiceFactory::startThermal(t);
    }
    void startLoad(LoadMonitor& l) override {
        steps << "LoadMonitor.start";
        if (runStarts) ServiceFactory::startLoad(l);
    }
    void startProcess(ProcessMonitor& p) override {
        steps << "ProcessMonitor.start";
        if (runStarts) ServiceFactory::startProcess(p);
    }
    void startDiagnosis(DiagnosisEngine& d) override {
        steps << "DiagnosisEngine.start";
        if (runStarts) ServiceFactory::startDiagnosis(d);
    }
    void startAnalytics(Analytics& a) override {
        steps << "Analytics.start";
        if (runStarts) ServiceFactory::startAnalytics(a);
    }
    // Also gated: with runStarts false, the setup checks are made but never refreshed through this
    // hook.
    void refreshSetup(SetupChecks& s) override {
        steps << "SetupChecks.refresh";
        if (runStarts) ServiceFactory::refreshSetup(s);
    }
    std::unique_ptr<CloudSync> makeCloud(CloudSync::StatusProvider p,
                                         CloudSync::CommandHandler h) override {
        steps << "CloudSync";
        // The status provider and command handler are moved on to the base, which owns them from
        // then on.
        return ServiceFactory::makeCloud(std::move(p), std::move(h));
    }
    void startCloud(CloudSync& c) override {
        steps << "CloudSync.start";
        if (runStarts) ServiceFactory::startCloud(c);
    }
    void startJobs(JobRegistry& j, double seconds) override {
        // The seconds value becomes part of the label, so a changed interval shows up in the
        // journal: 30.0 gives "JobRegistry.start(30)" and 1.5 gives "JobRegistry.start(1.5)".
        steps << QStringLiteral("JobRegistry.start(%1)").arg(seconds);
        if (runStarts) ServiceFactory::startJobs(j, seconds);
    }
};
