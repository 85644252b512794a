/*
 * Turns a parsed worktree progress into the WorkProgress record a snapshot carries. It copies the
 * summary fields, converts each step into a WorkStep of text and tick, and counts the update's age
 * in minutes up to a given moment or to the current UTC time.
 */
#include "workspace/WorktreeProgress.h"

#include "record/WorkProgress.h"
#include "workspace/Minutes.h"

WorkProgress WorktreeProgress::wire(const QDateTime& now) const {
    WorkProgress out;
    out.goal = goal;
    out.state = state;
    out.done = done;
    out.total = total;
    out.pr = pr;
    out.next = next;
    out.target = target;
    // A file without steps sends no list at all, never an empty one.
    if (!steps.empty()) {
        std::vector<WorkStep> wired;
        wired.reserve(steps.size());
        for (const Step& s : steps)
            wired.push_back(WorkStep{s.text, s.done});
        out.steps = std::move(wired);
    }
    // updatedMin stays unset when the file gave no update time; otherwise Minutes::since counts
    // from `updated` to `now`.
    if (updated) out.updatedMin = Minutes::since(*updated, now);
    return out;
}

WorkProgress WorktreeProgress::wire() const {
    return wire(QDateTime::currentDateTimeUtc());
}
