#pragma once
// Long work that is not an agent often shows itself only by keeping the machine awake: a video
// export, a render, a download, a command run under a keep-awake wrapper. Every user process
// that holds the machine awake is tracked; once it has held for a minute and writes a file that
// looks like a work product, it is listed as a facts-only job (since when it has held, and the
// file's size and last write). After it lets go it is listed for two more minutes with when it
// stopped, then forgotten. It never sets a state, so it never pings.

#include "jobs/JobDetector.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QString>
#include <set>
#include <vector>

class BusyAppsLog;

class SleepAssertionDetector : public JobDetector {
public:
    struct Holder {
        int32_t pid = 0;
        QString name;                    // display name of the app or process
        std::optional<QString> bundleID; // the app's bundle identifier
        std::optional<QString> cwd;      // the process's working folder
        std::optional<QString> path = std::nullopt; // the process's executable, when known

        bool operator==(const Holder&) const = default;
    };

    struct FileStat {
        uint64_t size = 0;  // bytes
        QDateTime modified; // last write

        bool operator==(const FileStat&) const = default;
    };

    // The system as the detector sees it; the live sources are LiveSystem's.
    struct Sys {
        // The processes that hold the machine awake now (main thread).
        std::function<std::vector<Holder>()> holders;
        // Paths of regular files that the process or its children have open for writing.
        std::function<std::vector<QString>(int32_t)> writing;
        // Size and last write of a file; absent when it cannot be read.
        std::function<std::optional<FileStat>(const QString&)> stat;
    };

    explicit SleepAssertionDetector(Sys sys);

    QString name() const override { return QStringLiteral("facts:sleep-assertion"); }
    bool isExact() const override { return false; }

    // Upserts only: holders listed now, then released holders being followed. The registry
    // prunes what is no longer reported.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

    // A holder is listed only after holding this long, and remembered after release only if it
    // held at least this long.
    double minHold() const { return minHold_; }
    void setMinHold(double seconds) { minHold_ = seconds; }
    // A holder that held longer than this without ever writing an output is dropped silently.
    double maxHold() const { return maxHold_; }
    void setMaxHold(double seconds) { maxHold_ = seconds; }
    // How long a released holder stays listed.
    double follow() const { return follow_; }
    void setFollow(double seconds) { follow_ = seconds; }

    // Receives the holders' keys on every poll.
    void setTelemetry(std::shared_ptr<BusyAppsLog> telemetry) { telemetry_ = std::move(telemetry); }
    const std::shared_ptr<BusyAppsLog>& telemetry() const { return telemetry_; }

    // How many holders are held or being followed.
    size_t trackCount() const { return tracks_.size(); }

    // The lower-case file extensions that count as work products.
    static const std::set<QString>& outputExtensions();

    // Whether a path can be a work product: not a cache, a per-user temporary file or a
    // device, and with an output extension (case ignored).
    static bool isOutputCandidate(const QString& path);

    // A byte count as files are measured: "Zero KB", "1 byte", "999 bytes", "12 KB", "4.2 MB",
    // "4.2 GB", "1.25 TB" (units of 1000).
    static QString fileSize(uint64_t bytes);

    // A time of day in the person's short style ("10:02 AM"), without the date.
    static QString shortTime(const QDateTime& date);

private:
    struct Track {
        Holder holder; // as first seen
        QDateTime since;
        QDateTime lastSeen;
        std::optional<QString> output;
        std::optional<QDateTime> releasedAt;
    };

    Job job(const Track& track, const QDateTime& now) const;

    Sys sys_;
    double minHold_ = 60;
    double maxHold_ = 43200;
    double follow_ = 120;
    std::shared_ptr<BusyAppsLog> telemetry_;
    std::map<int32_t, Track> tracks_;
};
