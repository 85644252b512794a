#pragma once
// Watches agent workloads whose agents leave no transcript we can read: their disk, CPU and
// process-set activity tells whether they still work, and how long they have been quiet.

#include "process/Workload.h"

#include <map>
#include <QDateTime>
#include <QString>
#include <vector>

class ActivityTracker {
public:
    // One group that worked long enough and then stayed quiet long enough.
    struct QuietEvent {
        QString key;
        QString title;
        int workedMinutes = 0;
        int quietMinutes = 0;
        bool operator==(const QuietEvent&) const = default;
    };

    ActivityTracker(double minWork = 300, double quietAfter = 600, bool publishes = true)
        : minWork(minWork), quietAfter(quietAfter), publishes(publishes) {}

    double minWork;    // active seconds a group needs before its quiet spell counts
    double quietAfter; // quiet seconds after which one event is raised
    bool publishes;    // whether sightings of active agents are recorded for the watcher

    // One sample: `now` is its time, `elapsed` (positive) the seconds since the previous one.
    // Returns the quiet events, in workload order, at most one per group.
    std::vector<QuietEvent> update(const std::vector<Workload>& workloads, const QDateTime& now,
                                   double elapsed);

    // Whole minutes of quiet, by workload key, of the groups quiet for at least two minutes
    // after enough work (or after an event); describes the latest update only.
    const std::map<QString, int>& quietMinutes() const { return quietMinutes_; }

    static bool selfTest();

private:
    struct State {
        QDateTime lastActive;
        double activeSeconds = 0;
        bool notified = false;
        uint64_t io = 0;
        int64_t signature = 0;
    };

    std::map<QString, State> states_;
    std::map<QString, int> quietMinutes_;
};
