#pragma once
// The sampler: every 15 seconds it reads every process, works out its CPU share and power
// since the previous reading, names it, and publishes the process table, the busiest names,
// the workloads and the name of a process that keeps at least half a core busy.

#include "process/ActivityTracker.h"
#include "process/ProcessControl.h"
#include "process/ProcRecord.h"
#include "process/Workload.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <unordered_map>
#include <vector>

class AgentScanner;
class QTimer;

class ProcessMonitor : public QObject {
    Q_OBJECT
public:
    // One entry of `top`: the summed CPU share of all processes of one name.
    struct Sample {
        QString name;
        double percent = 0; // of one core, rounded to one decimal
        bool operator==(const Sample&) const = default;
    };

    // What one process had used by the end of a reading: the baseline of the next.
    struct Counter {
        QString name;
        uint64_t nanos = 0;  // user plus system CPU time over its life
        uint64_t energy = 0; // nanojoules over its life (0 where the system has no counter)
        bool operator==(const Counter&) const = default;
    };
    using CounterMap = std::unordered_map<int32_t, Counter>;

    struct Snapshot {
        std::vector<Sample> samples;
        CounterMap current;
        std::vector<Workload> workloads;
        std::vector<ProcRecord> records;
    };

    using RecordTable = std::map<int32_t, ProcRecord>;

    struct Culprit {
        QString label;
        double percent = 0;
    };

    using SampleCallback = std::function<void(const std::vector<Workload>&, double elapsed)>;

    static constexpr double runawayThreshold = 50.0;
    static constexpr int tickSeconds = 15;

    explicit ProcessMonitor(QObject* parent = nullptr);
    ~ProcessMonitor() override;

    // Starts the 15-second readings and takes the first at once (which only lays the
    // baseline). Does nothing while the program runs inert.
    void start();
    // One reading: measured off the main thread, applied here when it is done.
    void tick();
    // One live reading over the short interval since the previous peek (a peek more than
    // 20 seconds after the last one only lays a new live baseline).
    void peek();

    // Reads the process table against `previous` over `elapsed` seconds. With no interval
    // the reading only lays a baseline: no samples and no workloads. Safe on any thread.
    static Snapshot snapshot(const std::map<int32_t, QString>& appNames, const CounterMap& previous,
                             double elapsed);

    // The busiest workload that is not this program, named for blame.
    std::optional<Culprit> hottest() const;

    const std::vector<Sample>& top() const { return top_; }
    const std::vector<Workload>& workloads() const { return workloads_; }
    void setWorkloads(const std::vector<Workload>& workloads);
    AgentScanner* scanner() const { return scanner_; }
    const ActivityTracker& tracker() const { return tracker_; }
    const RecordTable& lastRecords() const { return *lastRecords_; }
    std::optional<QString> sustainedName() const { return sustainedName_; }
    std::optional<QDateTime> sustainedSince() const { return sustainedSince_; }

    // Called after every reading that has an interval, with the workloads and the interval.
    void setOnSample(SampleCallback callback) { onSample_ = std::move(callback); }

    using StopTarget = ProcessControl::StopTarget;

    // Stops a dev server or background service that the scanner lists, with its launcher
    // and descendants: SIGTERM, up to 5 s of grace, then SIGKILL, on a pool thread. A
    // simulator with a device is shut down through the simulator tool instead. Main thread.
    // False when refused: then nothing is signalled and `then` never runs. Otherwise `then`
    // runs on the main thread once the work is done, after a fresh reading was asked for.
    bool stop(int32_t pid, std::function<void()> then = {});
    // Pauses (SIGSTOP) or resumes (SIGCONT) the same family that a stop would reach. A
    // simulator is never paused.
    bool pause(int32_t pid, bool resume, std::function<void()> then = {});
    // SIGTERM to every process of the worktree workload of that name, unless an agent still
    // runs in it or its progress file says work is pending. True when a signal was delivered.
    bool reap(const QString& worktree);

    static bool selfTestStop();
    static bool selfTestReap();

signals:
    void topChanged();
    void workloadsChanged();
    void lastRecordsChanged();
    void sustainedNameChanged();
    void sustainedSinceChanged();

private:
    using Clock = std::chrono::steady_clock;
    friend struct ProcessMonitorProbe; // tests drive the main-thread steps directly
    friend struct ProcessControlProbe; // tests give the stop code its lists directly

    // What the scanner lists now, first entry of a pid first.
    std::vector<ProcessControl::Listed> listed() const;
    std::vector<ProcessControl::Simulator> simulators() const;
    bool stopAmong(int32_t pid, const std::vector<ProcessControl::Listed>& listed,
                   const std::vector<ProcessControl::Simulator>& simulators,
                   std::function<void()> then);
    bool pauseAmong(int32_t pid, bool resume, const std::vector<ProcessControl::Listed>& listed,
                    const std::vector<ProcessControl::Simulator>& simulators,
                    std::function<void()> then);
    // What runs on the main thread after a stop, pause or resume.
    std::function<void()> ending(std::function<void()> then);

    // A tick's reading as the main thread takes it: the table and the baseline already in the
    // shapes the monitor keeps, made off the main thread and shared, never copied, from then on
    // (the scanner's detail refresh reads the same table).
    struct Reading {
        std::vector<Sample> samples;
        std::vector<Workload> workloads;
        std::shared_ptr<const CounterMap> current;
        std::shared_ptr<const RecordTable> table;
    };
    static Reading prepare(Snapshot snapshot);
    void applyTick(Reading reading, const QDateTime& now, Clock::time_point started,
                   double elapsed);
    void applyPeek(Snapshot result, Clock::time_point started, double elapsed);
    void trackSustained(const std::vector<Sample>& samples, const QDateTime& now);
    void setTop(std::vector<Sample> top);
    void setLastRecords(std::shared_ptr<const RecordTable> records);
    void setSustainedName(const std::optional<QString>& name);
    void setSustainedSince(const std::optional<QDateTime>& since);

    std::vector<Sample> top_;
    std::vector<Workload> workloads_;
    ActivityTracker tracker_{300, 600, true};
    AgentScanner* scanner_ = nullptr;
    std::shared_ptr<const RecordTable> lastRecords_ = std::make_shared<const RecordTable>();
    std::optional<QString> sustainedName_;
    std::optional<QDateTime> sustainedSince_;
    QTimer* timer_ = nullptr;
    // Intervals are measured on a clock that does not step; the dates go to the listeners.
    std::optional<Clock::time_point> lastTick_;
    std::shared_ptr<const CounterMap> previous_ = std::make_shared<const CounterMap>();
    bool scanNow_ = false; // set by the stop code: rescan the workspace on the next tick
    SampleCallback onSample_;
    CounterMap livePrevious_;
    std::optional<Clock::time_point> liveLastTick_;
};
