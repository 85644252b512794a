/*
 * Samples the process table on a timer and on demand, turning per-process CPU-time and energy
 * counters into rates, a top list of names by CPU and grouped workloads, and sends stop, pause and
 * reap requests through ProcessControl. Each reading is taken off the main thread by snapshot,
 * which compares fresh counters with the baseline from the previous reading. The result is applied
 * on the main thread, where its counters become the next baseline and its record table replaces
 * the last one. Regular ticks and live peeks keep separate baselines, so a peek never shifts the
 * tick-to-tick rates, and every stop, pause or reap is decided against the last applied table.
 */
#include "process/ProcessMonitor.h"

#include "platform/DistantPast.h"
#include "platform/OffMainThread.h"
#include "platform/ProcessTable.h"
#include "platform/Runtime.h"
#include "platform/SelfTestOutput.h"
#include "process/ProcessNames.h"
#include "process/ProcInfo.h"
#include "process/WorkloadGrouper.h"
#include "workspace/AgentScanner.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <utility>

namespace {

// The kernel walk reads at most this many processes per reading.
constexpr size_t kMaxProcesses = 4096;
// A peek this long after the previous one starts a new live baseline.
constexpr double kLiveBaselineSeconds = 20;
// How many names the top list keeps; the rest are cut off after sorting.
constexpr size_t kTopCount = 5;

// For example 12.345 becomes 123.45, rounds to 123, and comes back as 12.3.
double roundToTenth(double x) {
    return std::round(x * 10.0) / 10.0;
}

// Seconds from a to b; negative when b comes first.
double secondsBetween(std::chrono::steady_clock::time_point a,
                      std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

ProcessMonitor::ProcessMonitor(QObject* parent)
    : QObject(parent), scanner_(new AgentScanner(this)) {}

ProcessMonitor::~ProcessMonitor() = default;

void ProcessMonitor::start() {
    // Calling start a second time finds the timer and returns, so it never adds a second timer or
    // connection.
    if (Runtime::inert.load() || timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(tickSeconds * 1000);
    connect(timer_, &QTimer::timeout, this, &ProcessMonitor::tick);
    timer_->start();
    // The first reading is taken at once instead of after one interval; with no previous tick its
    // elapsed is 0, so it only lays down a baseline.
    tick();
}

void ProcessMonitor::tick() {
    auto appNames = ProcInfo::appNames();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Clock::time_point started = Clock::now();
    // On the first tick elapsed is 0, which makes snapshot and applyTick skip everything that
    // needs a rate.
    const double elapsed = lastTick_ ? secondsBetween(*lastTick_, started) : 0.0;
    OffMainThread::run(
        this, OffMainThread::utility,
        [appNames = std::move(appNames), baseline = previous_, elapsed] {
            // prepare also runs on the pool, so building the pid-keyed table costs the main thread
            // nothing.
            return prepare(snapshot(appNames, *baseline, elapsed));
        },
        [now, started, elapsed](ProcessMonitor* self, Reading reading) {
            self->applyTick(std::move(reading), now, started, elapsed);
        });
}

void ProcessMonitor::peek() {
    auto appNames = ProcInfo::appNames();
    const Clock::time_point started = Clock::now();
    CounterMap baseline;
    double elapsed = 0;
    // The live baseline is reused only when it is under 20 seconds old. Peeks at 0 s and 8 s give
    // rates over 8 seconds; a peek at 25 s gets an empty baseline and elapsed 0, so it only
    // refreshes the baseline.
    if (liveLastTick_) {
        const double since = secondsBetween(*liveLastTick_, started);
        if (since < kLiveBaselineSeconds) {
            baseline = livePrevious_;
            elapsed = since;
        }
    }
    // Live readings are what the person is looking at: ahead of the regular ones in the queue.
    OffMainThread::run(
        this, OffMainThread::userInitiated,
        [appNames = std::move(appNames), baseline = std::move(baseline), elapsed] {
            return snapshot(appNames, baseline, elapsed);
        },
        [started, elapsed](ProcessMonitor* self, Snapshot result) {
            self->applyPeek(std::move(result), started, elapsed);
        });
}

// Freezes the records into a shared read-only table keyed by pid; if a pid appeared twice, emplace
// keeps the first record.
ProcessMonitor::Reading ProcessMonitor::prepare(Snapshot snapshot) {
    Reading out;
    out.samples = std::move(snapshot.samples);
    out.workloads = std::move(snapshot.workloads);
    out.current = std::make_shared<const CounterMap>(std::move(snapshot.current));
    auto table = std::make_shared<RecordTable>();
    for (ProcRecord& r : snapshot.records)
        table->emplace(r.pid, std::move(r));
    out.table = std::move(table);
    return out;
}

void ProcessMonitor::applyTick(Reading reading, const QDateTime& now, Clock::time_point started,
                               double elapsed) {
    // What this tick replaces is a thousand records and counters: they are let go on the pool,
    // not here.
    struct Replaced {
        std::shared_ptr<const CounterMap> counters;
        std::shared_ptr<const RecordTable> table;
    };
    // Collects the old counters and table so that their last reference can be dropped on a pool
    // thread.
    auto replaced = std::make_shared<Replaced>();
    // The new counters become the baseline of the next tick, and the old ones go to the pool for
    // release.
    replaced->counters = std::exchange(previous_, std::move(reading.current));
    lastTick_ = started;
    setTop(std::move(reading.samples));
    setWorkloads(reading.workloads);
    // The scanner still sees the previous table here; each refresh runs only when due.
    scanner_->refreshRepos(workloads_, now);
    scanner_->refreshDetails(workloads_, lastRecords_, now);
    // The old table must be captured before setLastRecords overwrites lastRecords_.
    replaced->table = lastRecords_;
    setLastRecords(std::move(reading.table));
    // The memory is freed on the pool only if this lambda holds the last reference; any other
    // holder frees it when it lets go.
    QThreadPool::globalInstance()->start(
        [replaced = std::move(replaced)]() mutable { replaced.reset(); });
    // scanNow_ is set by ending after a stop or pause. Setting the last detail refresh to the
    // distant past forces a detail refresh against the table just installed instead of waiting
    // until one is due.
    if (scanNow_) {
        scanNow_ = false;
        scanner_->refreshRepos(workloads_, now);
        scanner_->setLastDetailRefresh(distantPast());
        scanner_->refreshDetails(workloads_, lastRecords_, now);
    }
    // Without an interval there are no rates, so the tracker and the sample callback are skipped;
    // the sustained state is still updated from the top list, which is then empty and clears it.
    if (elapsed > 0) {
        // Only the tracker's state matters here; its quiet events are not used.
        tracker_.update(workloads_, now, elapsed);
        trackSustained(top_, now);
        if (onSample_) onSample_(workloads_, elapsed);
    } else {
        trackSustained(top_, now);
    }
}

void ProcessMonitor::applyPeek(Snapshot result, Clock::time_point started, double elapsed) {
    livePrevious_ = std::move(result.current);
    liveLastTick_ = started;
    // A peek with no usable baseline leaves workloads and top empty in snapshot; applying them
    // would blank the lists, so only the baseline is kept.
    if (elapsed > 0) {
        setWorkloads(result.workloads);
        setTop(std::move(result.samples));
    }
}

void ProcessMonitor::trackSustained(const std::vector<Sample>& samples, const QDateTime& now) {
    // Samples are sorted by percent descending, so the front one is the hottest. If "node" stays
    // at or above the threshold on two ticks in a row, the since time keeps the first tick's
    // moment; if another name takes the front, the time restarts.
    if (!samples.empty() && samples.front().percent >= runawayThreshold) {
        if (sustainedName_ == samples.front().name) return;
        setSustainedName(samples.front().name);
        setSustainedSince(now);
        return;
    }
    setSustainedName(std::nullopt);
    setSustainedSince(std::nullopt);
}

// Returns the first workload in workloads_'s order that does not contain this program's own pid.
std::optional<ProcessMonitor::Culprit> ProcessMonitor::hottest() const {
    const int32_t own = ProcInfo::ownPID();
    for (const Workload& w : workloads_) {
        if (std::find(w.pids.begin(), w.pids.end(), own) != w.pids.end()) continue;
        return Culprit{w.culpritLabel(), w.cpu};
    }
    return std::nullopt;
}

void ProcessMonitor::setWorkloads(const std::vector<Workload>& workloads) {
    // Assigning and emitting only on a real change keeps listeners from redrawing on identical
    // ticks; setTop, by contrast, emits on every call.
    if (workloads_ == workloads) return;
    workloads_ = workloads;
    emit workloadsChanged();
}

void ProcessMonitor::setTop(std::vector<Sample> top) {
    top_ = std::move(top);
    emit topChanged();
}

void ProcessMonitor::setLastRecords(std::shared_ptr<const RecordTable> records) {
    lastRecords_ = std::move(records);
    emit lastRecordsChanged();
}

void ProcessMonitor::setSustainedName(const std::optional<QString>& name) {
    if (sustainedName_ == name) return;
    sustainedName_ = name;
    emit sustainedNameChanged();
}

void ProcessMonitor::setSustainedSince(const std::optional<QDateTime>& since) {
    if (sustainedSince_ == since) return;
    sustainedSince_ = since;
    emit sustainedSinceChanged();
}

ProcessMonitor::Snapshot ProcessMonitor::snapshot(const std::map<int32_t, QString>& appNames,
                                                  const CounterMap& previous, double elapsed) {
    Snapshot out;
    // Always a new pass: rates need readings taken now. The other readers of the table share it.
    const auto pass = platform::ProcessTable::current().pass(0);
    // A failed or empty listing yields no records, so the tick that applies it installs an empty
    // table, though the counters carry over as the baseline.
    if (!pass || pass->processes.empty()) {
        // A failed listing keeps the baseline, so the next reading still has one.
        out.current = previous;
        return out;
    }
    // Readings past the 4096th are ignored.
    const size_t count = std::min(pass->processes.size(), kMaxProcesses);
    out.current.reserve(count);
    out.records.reserve(count);
    std::unordered_map<QString, uint64_t> nanosByName;

    for (size_t i = 0; i < count; ++i) {
        const platform::ProcessReading& r = pass->processes[i];
        // Pids 0 and 1 are never sampled or recorded.
        if (r.pid < 2) continue;
        std::optional<QString> name;
        // An application name is used unless ProcessNames judges it junk; otherwise the name comes
        // from the reading itself.
        if (auto app = appNames.find(r.pid);
            app != appNames.end() && !ProcessNames::isJunk(app->second)) {
            name = app->second;
        } else {
            name = ProcessNames::nameOf(r);
        }
        // A process with no name gets neither a counter nor a record, so it cannot be grouped,
        // listed or targeted.
        if (!name) continue;

        const uint64_t nanos = r.usage.cpuTimeNs;
        const uint64_t energy = r.usage.energyNj.value_or(0);
        // The counter is stored even when no rate can be computed, so the next reading has a
        // baseline for this pid.
        out.current[r.pid] = Counter{*name, nanos, energy};
        double cpu = 0, watts = 0;
        if (elapsed > 0) {
            auto p = previous.find(r.pid);
            if (p != previous.end()) {
                const Counter& before = p->second;
                if (before.name == *name) {
                    // Energy is in nanojoules: a rise of 2e9 over 2 seconds is 1 joule per second,
                    // that is 1 watt.
                    if (energy >= before.energy)
                        watts = double(energy - before.energy) / 1e9 / elapsed;
                    if (nanos >= before.nanos) {
                        nanosByName[*name] += nanos - before.nanos;
                        // A rise of 5e8 ns over 2 seconds is 0.5 s / 2 s × 100 = 25%; on several
                        // cores one process can exceed 100%.
                        cpu = 100.0 * (double(nanos - before.nanos) / 1e9 / elapsed);
                    }
                }
                // Otherwise the pid was reused under another name, or its counters went
                // backwards: no rate for this interval.
            } else if (r.age && *r.age > 1.0 && *r.age < elapsed) {
                // Started during the interval: measured over its own age.
                nanosByName[*name] += nanos;
                // With a 3-second interval, a process aged 2 seconds that has used 1e9 ns shows 1
                // s / 2 s × 100 = 50%.
                cpu = 100.0 * (double(nanos) / 1e9 / *r.age);
                watts = double(energy) / 1e9 / *r.age;
            }
        }

        ProcRecord rec;
        rec.pid = r.pid;
        // An unknown parent is recorded as 0, and an unknown path as an empty string.
        rec.ppid = r.ppid.value_or(0);
        rec.name = std::move(*name);
        rec.path = r.path.value_or(QString());
        rec.cwd = r.cwd;
        rec.cpu = cpu;
        rec.footprint = r.usage.footprint;
        rec.io = r.usage.diskBytes;
        rec.watts = watts;
        rec.programStamp = r.programStamp;
        out.records.push_back(std::move(rec));
    }

    if (elapsed > 0) {
        out.samples.reserve(nanosByName.size());
        for (const auto& [name, nanos] : nanosByName)
            out.samples.push_back({name, roundToTenth(double(nanos) / 1e9 / elapsed * 100.0)});
        // The hash map's order is arbitrary, so names with equal percentages can come out in
        // either order.
        std::stable_sort(out.samples.begin(), out.samples.end(),
                         [](const Sample& a, const Sample& b) { return a.percent > b.percent; });
        if (out.samples.size() > kTopCount) out.samples.resize(kTopCount);
        // Workloads are grouped only when rates exist, matching the top list.
        out.workloads = WorkloadGrouper::group(out.records);
    }
    return out;
}

std::vector<ProcessControl::Listed> ProcessMonitor::listed() const {
    std::vector<ProcessControl::Listed> out;
    // Dev servers come first, then background services.
    for (const DevServer& d : scanner_->devServers())
        out.push_back({d.pid, d.startedAt});
    for (const BackgroundService& b : scanner_->backgroundServices())
        out.push_back({b.pid, b.startedAt});
    return out;
}

std::vector<ProcessControl::Simulator> ProcessMonitor::simulators() const {
    std::vector<ProcessControl::Simulator> out;
    // Only background services whose kind is "Simulator" count, with the device they report, if
    // any.
    for (const BackgroundService& b : scanner_->backgroundServices())
        if (b.kind == u"Simulator") out.push_back({b.pid, b.device});
    return out;
}

std::function<void()> ProcessMonitor::ending(std::function<void()> then) {
    // The work may outlive the monitor: the rescan needs it, the completion does not.
    return [self = QPointer<ProcessMonitor>(this), then = std::move(then)] {
        if (self) {
            self->scanNow_ = true;
            self->tick();
        }
        if (then) then();
    };
}

bool ProcessMonitor::stop(int32_t pid, std::function<void()> then) {
    return stopAmong(pid, listed(), simulators(), std::move(then));
}

bool ProcessMonitor::pause(int32_t pid, bool resume, std::function<void()> then) {
    return pauseAmong(pid, resume, listed(), simulators(), std::move(then));
}

bool ProcessMonitor::stopAmong(int32_t pid, const std::vector<ProcessControl::Listed>& listed,
                               const std::vector<ProcessControl::Simulator>& simulators,
                               std::function<void()> then) {
    // A program that runs inert sends no signal to anything.
    if (Runtime::inert.load()) return false;
    // planStop decides on the calling thread against the last applied table; a refusal means
    // nothing is sent and false is returned.
    auto plan = ProcessControl::planStop(pid, listed, simulators, *lastRecords_,
                                         ProcessControl::System::live());
    if (!plan) return false;
    if (plan->simulatorDevice) {
        ProcessControl::runDetached(
            [device = *plan->simulatorDevice] { ProcessControl::shutdownSimulator(device); },
            ending(std::move(then)));
    } else {
        // terminate blocks for up to the 5-second grace, which is why it runs detached instead of
        // on the main thread.
        ProcessControl::runDetached(
            [targets = std::move(plan->targets)] { ProcessControl::terminate(targets, 5); },
            ending(std::move(then)));
    }
    // True means the stop was accepted and started, not that any signal arrived.
    return true;
}

bool ProcessMonitor::pauseAmong(int32_t pid, bool resume,
                                const std::vector<ProcessControl::Listed>& listed,
                                const std::vector<ProcessControl::Simulator>& simulators,
                                std::function<void()> then) {
    if (Runtime::inert.load()) return false;
    auto targets = ProcessControl::planPause(pid, listed, simulators, *lastRecords_,
                                             ProcessControl::System::live());
    if (!targets) return false;
    // A resume sends SIGCONT; a pause sends SIGSTOP.
    const int sig = resume ? SIGCONT : SIGSTOP;
    ProcessControl::runDetached(
        [targets = std::move(*targets), sig] { ProcessControl::signal(targets, sig); },
        ending(std::move(then)));
    return true;
}

bool ProcessMonitor::reap(const QString& worktree) {
    if (Runtime::inert.load()) return false;
    // The worktree is matched by its title among the current workloads; a name not in them is
    // refused.
    auto found = std::find_if(workloads_.begin(), workloads_.end(), [&](const Workload& w) {
        return w.kind == Workload::Kind::worktree && w.title == worktree;
    });
    if (found == workloads_.end()) return false;
    if (!ProcessControl::reapAllowed(found->hasAgent, found->root)) return false;
    const std::vector<int32_t> pids = found->pids;
    // True only when at least one SIGTERM was delivered; there is no grace and no SIGKILL.
    return ProcessControl::terminate(pids, *lastRecords_) > 0;
}

bool ProcessMonitor::selfTestStop() {
    return ProcessControl::selfTestStop();
}

bool ProcessMonitor::selfTestReap() {
    // A private folder of our own: only it is removed afterwards, never a shared ".claude".
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/tolvenor-reap-XXXXXX"));
    // Workloads are keyed by the worktree's name: a name of this run's own keeps a second
    // self-test running at the same moment from merging its sleeper into ours.
    const QString name = QStringLiteral("selftest-wt-%1").arg(ProcInfo::ownPID());
    const QString folder = temp.path() + QStringLiteral("/.claude/worktrees/") + name;
    if (temp.isValid()) QDir().mkpath(folder);

    QProcess sleeper;
    sleeper.setWorkingDirectory(folder);
    // The sleeper runs inside the made-up worktree folder so that the second reading groups it
    // into that worktree's workload.
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("300")});
    if (!temp.isValid() || !sleeper.waitForStarted(5000)) {
        SelfTestOutput::report(QString(), QStringLiteral("could not start sleeper"), false);
        return false;
    }
    const auto sleeperPid = static_cast<int32_t>(sleeper.processId());
    auto stopSleeper = [&] {
        if (sleeper.state() == QProcess::NotRunning) return;
        sleeper.kill();
        sleeper.waitForFinished(5000);
    };

    // Workloads are grouped only when there is an interval, so a first reading lays down counters
    // and a second one, a second later, groups them.
    const Snapshot first = snapshot({}, {}, 0);
    QThread::sleep(1);
    const Snapshot second = snapshot({}, first.current, 1);
    auto found = std::find_if(second.workloads.begin(), second.workloads.end(),
                              [&](const Workload& w) { return w.title == name; });
    if (found == second.workloads.end()) {
        SelfTestOutput::report(QString(), QStringLiteral("fake worktree not grouped"), false);
        stopSleeper();
        return false;
    }
    const Workload workload = *found;
    std::map<int32_t, ProcRecord> records;
    for (const ProcRecord& r : second.records)
        records[r.pid] = r;

    bool ok = true;
    ok &= SelfTestOutput::report(QString(), QStringLiteral("grouped as worktree, no agent"),
                                 workload.kind == Workload::Kind::worktree && !workload.hasAgent);
    ok &= SelfTestOutput::report(
        QString(), QStringLiteral("contains the sleeper"),
        std::find(workload.pids.begin(), workload.pids.end(), sleeperPid) != workload.pids.end());

    // The check below passes only when every pid of the group received SIGTERM and the sleeper is
    // gone.
    const int sent = ProcessControl::terminate(workload.pids, records);
    // A sleeper already gone before the wait also counts as exited.
    const bool exited = sleeper.waitForFinished(5000) || sleeper.state() == QProcess::NotRunning;
    ok &= SelfTestOutput::report(QString(),
                                 QStringLiteral("exactly the group's processes were stopped"),
                                 sent == int(workload.pids.size()) && exited);

    const int32_t own = ProcInfo::ownPID();
    if (auto mine = records.find(own); mine != records.end()) {
        // The copy keeps this program's pid but shifts its recorded parent by one and zeroes its
        // rates; the check that follows expects no signal to be delivered to this pid.
        ProcRecord copy = mine->second;
        copy.ppid += 1;
        copy.cpu = 0;
        copy.footprint = 0;
        copy.io = 0;
        copy.watts = 0;
        mine->second = copy;
    }
    ok &= SelfTestOutput::report(QString(), QStringLiteral("never targets its own process"),
                                 ProcessControl::terminate({own}, records) == 0);

    // Does nothing when the sleeper has already exited; otherwise kills it and waits up to 5
    // seconds.
    stopSleeper();
    return ok;
}
