#pragma once
// A long-running process of the person's own that outlived whatever started it (a CI runner,
// a test browser, a script under an interpreter), or a booted simulator or running emulator.

#include "workspace/RunnerJobs.h"

#include <cstdint>
#include <optional>
#include <QDateTime>
#include <QString>

struct BackgroundService {
    int32_t pid = 0;                // the root process: the one the person stops
    QString name;                   // the title the list shows
    QString kind;                   // "GitHub", "Playwright", "Shell", "Simulator", "Android", ...
    std::optional<QString> detail;  // a second line: repository, browser, script, system
    QString dir;                    // working folder in home-abbreviated form, or empty
    std::optional<QString> project; // the project of the checkout holding the working folder
    double gb = 0;                  // memory of the root and its descendants, in GiB
    double cpu = 0;                 // CPU of the root and its descendants, percent of one core
    std::optional<QDateTime> startedAt;     // when the root process started
    std::optional<QString> step;            // what the newest job process runs
    std::optional<QDateTime> jobStartedAt;  // when the earliest job process started
    std::optional<QString> jobProject;      // where the newest job process works
    std::optional<QString> by;              // the app or agent that started the service
    std::optional<QString> byWhere;         // the checkout label of that app's working folder
    bool byGone = false;                    // that app is known but no longer running
    std::optional<QString> device;          // a simulator's device identifier
    std::optional<RunnerJobs::Job> job;     // an Actions runner's job in progress
    std::optional<RunnerJobs::Job> lastJob; // an Actions runner's last finished job

    bool operator==(const BackgroundService&) const = default;
};
