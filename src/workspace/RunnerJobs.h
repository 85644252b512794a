#pragma once
// What a self-hosted GitHub Actions runner is doing, read from the Worker logs it writes into
// the "_diag" folder of its runner folder, one per job: the job in progress, if any, and the
// last job that finished. Only the newest four logs are looked at.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <QDateTime>
#include <QString>

namespace RunnerJobs {

struct Job {
    QString name; // the job's display name; never empty
    std::optional<QString> workflow;
    std::optional<QString> branch;
    std::optional<qint64> pr;  // pull request number, for a pull-request run
    std::optional<qint64> run; // the workflow's run number
    std::optional<QString> event;
    std::optional<QDateTime> started; // from the log file's name (UTC)
    std::optional<QString> result;    // absent while the job runs
    std::optional<QDateTime> ended;   // the time of the result line, when readable

    bool operator==(const Job&) const = default;
};

// A job's result line: the runner's result word and the line's time.
struct Outcome {
    QString result;
    std::optional<QDateTime> at;

    bool operator==(const Outcome&) const = default;
};

struct Jobs {
    std::optional<Job> current; // the job of the newest log while the worker runs
    std::optional<Job> last;    // the newest finished job among the four newest logs
};

// The jobs of the runner in `runnerDir` (a full path); `working` tells whether the runner's
// worker process is running.
Jobs jobs(const QString& runnerDir, bool working);

// The job header from the text at the start of a log (result and end left absent); absent
// while the header is missing or not yet whole.
std::optional<Job> header(const QString& log, const QString& file);

// The last result line in the text at the end of a log; absent when there is none or its
// result word is empty.
std::optional<Outcome> result(const QString& tail);

// How much of a log is read for each part.
inline constexpr qint64 headerBytes = 262144;
inline constexpr qint64 resultBytes = 16384;

// Headers and result lines found so far, by log path. Only found values are kept, so an
// unfinished log is read again next time; a map is emptied whole before it would grow past
// `limit` entries. Lookups and stores hold the lock; files are read outside it.
class LogCache {
public:
    static constexpr std::size_t limit = 65;

    // The one cache of the process.
    static LogCache& shared();

    std::optional<Job> header(const QString& path);
    std::optional<Outcome> result(const QString& path);

    std::size_t headerCount() const;
    std::size_t resultCount() const;

private:
    mutable std::mutex lock_;
    std::map<QString, Job> headers_;
    std::map<QString, Outcome> results_;
};

// Prints one "PASS RunnerJobs: ..." or "FAIL RunnerJobs: ..." line per case.
bool selfTest();

} // namespace RunnerJobs
