#pragma once
// What an agent reports about its work in a worktree's progress file, validated and clipped
// for display.

#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

struct WorkProgress;

struct WorktreeProgress {
    struct Step {
        QString text; // at most 110 characters
        bool done = false;
        bool operator==(const Step&) const = default;
    };

    std::optional<QString> goal;   // at most 140 characters
    std::optional<QString> state;  // the agent's own word: "in_progress", "done", "blocked", ...
    int done = 0;                  // entries ticked, among all of them
    int total = 0;                 // all entries
    std::optional<QString> pr;     // as written
    std::optional<QString> next;   // wording of the first unticked entry, at most 100 characters
    std::optional<QString> target; // at most 160 characters
    std::vector<Step> steps;       // from the first 14 entries only
    std::optional<QDateTime> updated;

    // The work is over: the agent says "done", or it listed steps and ticked every one.
    bool finished() const { return state == u"done" || (total >= 1 && done == total); }

    bool operator==(const WorktreeProgress&) const = default;

    // The progress as the snapshot carries it, its age counted to `now`.
    WorkProgress wire(const QDateTime& now) const;
    WorkProgress wire() const;
};
