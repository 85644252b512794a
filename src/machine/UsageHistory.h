#pragma once
// What used the processor and the battery: the busiest workloads of each of the last 120
// process samples (half an hour), and for the last 24 hours the energy, the energy drawn on
// battery and the CPU time per named workload in hourly buckets. The buckets survive a restart
// in the user defaults ("usageHours.v1"), written at most every five minutes.
//
// Main thread only.

#include "process/Workload.h"
#include "record/TopSample.h"
#include "record/UsageDay.h"

#include <map>
#include <QDateTime>
#include <QString>
#include <vector>

class UsageHistory {
public:
    // One of the busiest workloads of a sample.
    struct Entry {
        QString name;
        double cpu = 0;   // percent of one core
        double watts = 0; // estimated power
        bool operator==(const Entry&) const = default;
    };

    // One hour's totals per workload name.
    struct Hour {
        qint64 start = 0; // seconds since 1970-01-01 UTC, a multiple of 3600
        std::map<QString, double> joules;
        std::map<QString, double> batteryJoules;
        std::map<QString, double> cpuSeconds; // one core busy for one second counts 1
        bool operator==(const Hour&) const = default;
    };

    static constexpr size_t recentLimit = 120;
    static constexpr size_t entriesPerSample = 5;
    static constexpr qint64 hourSeconds = 3600;
    static constexpr qint64 daySeconds = 86400;
    static constexpr qint64 saveInterval = 300;

    // Starts with the saved hours that are less than a day old.
    UsageHistory();
    explicit UsageHistory(const QDateTime& now);

    // Books one process sample: its busiest workloads (1 % CPU or more, the five highest) and
    // every workload's energy and CPU time over `elapsed` seconds into the current hour.
    void record(const std::vector<Workload>& workloads, double elapsed, bool onBattery);
    void record(const std::vector<Workload>& workloads, double elapsed, bool onBattery,
                const QDateTime& now);

    const std::vector<std::vector<Entry>>& recent() const { return recent_; }
    const std::vector<Hour>& hours() const { return hours_; }
    // Workload name to the app identifier whose icon stands for it.
    const std::map<QString, QString>& icons() const { return icons_; }

    // One entry per recent sample, oldest first: names, whole CPU percents, watts to 0.1.
    std::vector<TopSample> recentPayload() const;
    // The hours covered, the twelve names with the most energy, and the totals of all names.
    UsageDay dayPayload() const;
    UsageDay dayPayload(const QDateTime& now) const;

    // How a workload is named here: an app split by project folder as "Editor · site", an app
    // by its title, a worktree by its tool and branch ("Claude · fix-login"), or by its tool and
    // the worktree's own name when the branch cannot be read.
    static QString name(const Workload& workload);

    // The saved form of hours, and hours read back from it; nothing when it does not decode.
    static QByteArray encode(const std::vector<Hour>& hours);
    static std::optional<std::vector<Hour>> decode(const QByteArray& data);

    // Forgets the branches learnt by `name` (tests).
    static void forgetBranches();

private:
    void save(const QDateTime& now);

    std::vector<std::vector<Entry>> recent_;
    std::vector<Hour> hours_;
    std::map<QString, QString> icons_;
    QDateTime lastSaved_;
};
