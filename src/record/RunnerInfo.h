#pragma once
// One CI runner or other long-running service (a test browser, a simulator, a project daemon).

#include "record/RunnerJob.h"
#include "record/Wire.h"

struct RunnerInfo {
    QString name{};                // "Actions runner · <name>" for a self-hosted Actions runner
    QString dir{};                 // its folder, "~" for the home folder
    bool busy = false;             // it has a current job or a start time for its current work
    double gb = 0;                 // GiB, to 0.1
    std::optional<QString> repo{}; // a GitHub runner's repository address
    std::optional<qint64> upMin{};
    std::optional<QString> kind{};   // "GitHub", "Playwright", ...; always written by this program
    std::optional<QString> detail{}; // for a GitHub runner "owner/repository"
    std::optional<qint64> cpu{};     // percent of one core, rounded; always written by this program
    std::optional<QString> project{};
    std::optional<qint64> jobMin{}; // whole minutes since the current work began
    std::optional<QString> step{};  // what it runs now
    std::optional<QString> jobProject{};
    std::optional<QString> by{};      // the agent, app or tool that started it
    std::optional<QString> byWhere{}; // the checkout label of that starter's folder
    std::optional<bool> byGone{};     // only ever true: the starter is gone
    std::optional<qint64> pid{};      // always written by this program
    std::optional<RunnerJob> job{};
    std::optional<RunnerJob> lastJob{};

    static auto fields() {
        return std::tuple{Wire::field("name", &RunnerInfo::name),
                          Wire::field("dir", &RunnerInfo::dir),
                          Wire::field("busy", &RunnerInfo::busy),
                          Wire::field("gb", &RunnerInfo::gb),
                          Wire::field("repo", &RunnerInfo::repo),
                          Wire::field("upMin", &RunnerInfo::upMin),
                          Wire::field("kind", &RunnerInfo::kind),
                          Wire::field("detail", &RunnerInfo::detail),
                          Wire::field("cpu", &RunnerInfo::cpu),
                          Wire::field("project", &RunnerInfo::project),
                          Wire::field("jobMin", &RunnerInfo::jobMin),
                          Wire::field("step", &RunnerInfo::step),
                          Wire::field("jobProject", &RunnerInfo::jobProject),
                          Wire::field("by", &RunnerInfo::by),
                          Wire::field("byWhere", &RunnerInfo::byWhere),
                          Wire::field("byGone", &RunnerInfo::byGone),
                          Wire::field("pid", &RunnerInfo::pid),
                          Wire::field("job", &RunnerInfo::job),
                          Wire::field("lastJob", &RunnerInfo::lastJob)};
    }
    TOLVENOR_WIRE_RECORD(RunnerInfo)
};
