#pragma once
// The root of the program: one object that makes one of every service, runs the start-up
// migrations, connects the services through callbacks and starts them in a fixed order. Views,
// the debug switches and the phone's commands reach every service through it; services never
// hold the model, only callbacks that hold it (or the service they read) weakly.
//
// Main thread only. One model lives for the whole process; nothing is stopped explicitly.

#include "app/CommandRouter.h"
#include "app/LiveMode.h"
#include "app/SetupChecks.h"
#include "jobs/AgentHooks.h"
#include "platform/OffMainThread.h"

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <vector>

class AgentWatcher;
class Analytics;
class BrowserTabsReader;
struct MachineStatus;
struct StatusSources;
class AwakeEngine;
class BatteryMonitor;
class CloudSync;
class DiagnosisEngine;
struct FileChangeInfo;
class JobRegistry;
class LoadMonitor;
class LockMonitor;
class MemoryMonitor;
class Notifier;
class ProcessMonitor;
class SensorMonitor;
class QTimer;
class ServiceFactory;
class SetupChecks;
class ThermalMonitor;
class UsageHistory;
class Updater;

class AppModel : public QObject,
                 public LiveMode::Host,
                 public CommandRouter::Host,
                 public SetupChecks::Host {
    Q_OBJECT
public:
    // Builds, migrates, wires and, unless the program runs inert, starts everything.
    AppModel();
    // The same with the steps carried out by `factory` (used during construction only).
    explicit AppModel(ServiceFactory& factory, QObject* parent = nullptr);
    ~AppModel() override;

    AwakeEngine& engine() const override { return *engine_; }
    Notifier& notifier() const override { return *notifier_; }
    AgentWatcher& watcher() const override { return *watcher_; }
    BatteryMonitor& battery() const override { return *battery_; }
    MemoryMonitor& memory() const { return *memory_; }
    ThermalMonitor& thermal() const { return *thermal_; }
    SensorMonitor& sensors() const { return *sensors_; }
    LoadMonitor& load() const override { return *load_; }
    LockMonitor& lock() const { return *lock_; }
    ProcessMonitor& process() const override { return *process_; }
    DiagnosisEngine& diagnosis() const { return *diagnosis_; }
    Updater& updater() const override { return *updater_; }
    SetupChecks& setup() const { return *setup_; }
    JobRegistry& jobs() const override { return *jobs_; }
    Analytics& analytics() const { return *analytics_; }
    UsageHistory& usage() const { return *usage_; }
    BrowserTabsReader& browserTabs() const { return *browserTabs_; }
    // The link to the phone, made at the end of construction; never absent afterwards.
    CloudSync* cloud() const override { return cloud_.get(); }

    // What the status snapshot reads: this model's services and its two moments.
    StatusSources statusSources() const;
    // The status snapshot of this machine as the phone receives it (see StatusBuilder).
    MachineStatus statusPayload() const;

    // The Claude Code and Codex hook states. Until `hooksRead()` they are not known yet (the
    // start reads them off the main thread) and every agent counts as absent.
    const AgentHooks::Status& hooks() const override { return hooks_; }
    bool hooksRead() const { return hooksRead_; }
    // True while a reading of the states is under way.
    bool readingHooks() const { return hookReadingsUnderWay_ > 0; }
    // Stores states read elsewhere (the install's read-back, the gallery's fixtures); a reading
    // under way when it is called is dropped when it lands.
    void setHooks(const AgentHooks::Status& hooks);
    // Reads both states afresh off the main thread and stores them once read, unless a newer
    // reading has landed by then. Nothing while the process runs inert.
    void rereadHooks();
    // Mirror of the program's login-item registration.
    bool launchAtLogin() const override { return launchAtLogin_; }
    // Stores the mirror only, registering nothing (the state gallery's fixtures).
    void storeLaunchAtLogin(bool on);
    // Until when live mode runs; the distant past while it is off.
    const QDateTime& liveUntil() const override { return liveUntil_; }
    void setLiveUntil(const QDateTime& until) override;
    // Live mode's repeating timer (not owned here); compared by identity.
    QTimer* liveTimer() const override { return liveTimer_; }
    void setLiveTimer(QTimer* timer) override;
    // When the phone last sent its test command.
    const std::optional<QDateTime>& lastPong() const { return lastPong_; }
    void setLastPong(const std::optional<QDateTime>& at) override;

    // Installs (or removes) the agent hooks, then reads both hook states afresh. A failure is
    // written as one log line and leaves the states as the files now say.
    void installAgentHooks() override;
    void removeAgentHooks();
    // Registers or unregisters the program as a login item. On failure the mirror takes what
    // the system now reports; nothing is shown or logged.
    void setLaunchAtLogin(bool on) override;

    // The awake mode as one switch: on keeps the machine awake while agents run, off lets it
    // sleep. Either way a running hold by hand ends first (a timed one loses its end); the
    // lid-closed wish is left as it is.
    void setAwake(bool on) override;

    // Carries out one command from the phone (or the command line), shaped like a path
    // ("/hold/on", "/stop/<pid>"); true when it was recognised, well formed and carried out.
    bool handleCommand(const QString& action);
    // Two minutes of readings every 3 seconds, each pushed to the phone; a call while it runs
    // only moves its end to two minutes from now.
    void startLive() override;
    // Writes the status record for the phone at once. Set by the cloud link; while it is
    // empty, early pushes and live mode's pushes do nothing.
    std::function<void()> pushLive;
    // Sends a checkout's changed files to the phone under "<project>/<checkout>". Set by the
    // cloud link; while it is empty, a changes command still reads them and sends nothing.
    std::function<void(const QString& key, const std::vector<FileChangeInfo>& changes)>
        publishChanges;
    ChangesPublisher changesPublisher() const override { return publishChanges; }
    // Calls `pushLive` when it is set.
    void pushLiveNow() override;
    QObject& asObject() override { return *this; }

signals:
    void cloudChanged();
    void hooksChanged();
    void launchAtLoginChanged();
    void liveUntilChanged();
    void liveTimerChanged();
    void lastPongChanged();

private:
    // Notifies on every assignment.
    void setCloud(std::unique_ptr<CloudSync> cloud);
    void refreshHooks();
    void storeHooks(uint64_t ticket, const AgentHooks::Status& hooks);
    // Runs `read` and then `then` on a thread of the pool and stores what `read` gave.
    void readAgentFiles(std::function<AgentHooks::Status()> read, std::function<void()> then);
    // Gives the job registry its detectors and its change callback.
    void wireJobs();
    // The feature switches sent with the daily analytics details.
    QVariantMap analyticsFlags() const;

    // Declared in the order the services are kept; destroyed in reverse.
    std::unique_ptr<AwakeEngine> engine_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<AgentWatcher> watcher_;
    std::unique_ptr<BatteryMonitor> battery_;
    std::unique_ptr<MemoryMonitor> memory_;
    std::unique_ptr<ThermalMonitor> thermal_;
    std::unique_ptr<SensorMonitor> sensors_;
    std::unique_ptr<LoadMonitor> load_;
    std::unique_ptr<LockMonitor> lock_;
    std::unique_ptr<ProcessMonitor> process_;
    std::unique_ptr<DiagnosisEngine> diagnosis_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<SetupChecks> setup_;
    std::unique_ptr<JobRegistry> jobs_;
    // Shared so that the sampler's callback can hold it weakly.
    std::shared_ptr<UsageHistory> usage_;
    std::unique_ptr<BrowserTabsReader> browserTabs_;
    AgentHooks::Status hooks_;
    bool hooksRead_ = false;
    int hookReadingsUnderWay_ = 0;
    OffMainThread::Latest hookReadings_;
    bool launchAtLogin_ = false;
    std::unique_ptr<Analytics> analytics_;
    QDateTime liveUntil_;
    QTimer* liveTimer_ = nullptr;
    std::optional<QDateTime> lastPong_;
    // Last, so it goes first: its answers never reach a half-destroyed model.
    std::unique_ptr<CloudSync> cloud_;
};
