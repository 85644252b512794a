#pragma once
// The table of jobs the person may want to know about, filled by polling detectors in a fixed
// order. It keeps exact states only from exact detectors, keeps a job's `since` while nothing
// about it changes, hides a job behind a higher-priority one for the same work, forgets
// finished jobs after two hours and reports state changes through `onChange`. Observers hear
// `jobsChanged` at most once per tick (or per `apply` outside one), however many jobs changed:
// every view rebuilds on it.

#include "jobs/Job.h"
#include "jobs/JobDetector.h"
#include "jobs/JobUpdate.h"

#include <functional>
#include <memory>
#include <optional>
#include <QJsonArray>
#include <QObject>
#include <vector>

class QTimer;

class JobRegistry : public QObject {
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(const std::optional<Job>& before, const Job& after)>;

    explicit JobRegistry(QObject* parent = nullptr);
    // A registry with these detectors in this order; no callback, no timer.
    explicit JobRegistry(std::vector<std::shared_ptr<JobDetector>> detectors,
                         QObject* parent = nullptr);
    ~JobRegistry() override;

    const JobTable& jobs() const { return jobs_; }
    // Replaces the whole table; observers hear of it only when it differs.
    void setJobs(JobTable jobs);

    const std::vector<std::shared_ptr<JobDetector>>& detectors() const { return detectors_; }
    void add(std::shared_ptr<JobDetector> detector);

    // Called when a visible job gains or changes its state, or newly has the person away.
    void setOnChange(ChangeCallback callback) { onChange_ = std::move(callback); }

    // Where the identifier given to jobs without a machine comes from: this machine's stored
    // identifier unless set (the job probe gives one that stores nothing).
    void setMachine(std::function<QString()> machine) { machine_ = std::move(machine); }

    // Polls once now and then every `seconds` on a timer; does nothing in an inert process.
    void start(double seconds);
    bool isRunning() const { return timer_ != nullptr; }
    // One pass over the detectors, then pruning of finished jobs older than two hours.
    void tick(const QDateTime& now);
    void apply(const std::vector<JobUpdate>& updates, bool exact);

    // Whether a current job of strictly higher priority covers the same work.
    bool isHidden(const Job& job) const;
    // Jobs not hidden, by display rank, most recent `since` first within a rank.
    std::vector<Job> visible() const;
    // How many visible jobs wait on the person.
    int needingYou() const;
    // The dictionary form of the first 20 visible jobs.
    QJsonArray wire() const;

    // Replaces the table with these jobs (the first of a repeated id wins); no rules, no
    // callback. For the state gallery.
    void fixture(const std::vector<Job>& jobs);

    // Whether two dedupe keys name the same work: equal, or two "path:" folders one inside
    // the other.
    static bool sameWork(const QString& a, const QString& b);

    static constexpr int wireLimit = 20;
    static constexpr qint64 pruneAfterSeconds = 7200;

signals:
    void jobsChanged();

private:
    // Holds `jobsChanged` back until the outermost batch ends, then sends it once if anything
    // changed meanwhile.
    class Batch;
    void changed();

    void prune(const QDateTime& now);
    // Whether `other` is a current job of strictly higher priority for the same work.
    static bool covers(const Job& other, const Job& job);

    JobTable jobs_;
    std::vector<std::shared_ptr<JobDetector>> detectors_;
    ChangeCallback onChange_;
    std::function<QString()> machine_;
    QTimer* timer_ = nullptr;
    int batchDepth_ = 0;
    bool changedInBatch_ = false;
};
