/*
 * Remembers per repository folder whether git answered there and how long to leave it alone after
 * time-outs, all in one mutex-guarded hash. `standing` reads an entry, `timedOut` lengthens its
 * pause, and `answered` clears it.
 */
#include "workspace/RepositoryAnswers.h"

#include <algorithm>
#include <iterator>

namespace {

// Folders come from the processes seen over a long run; past this many, the ones not paused
// now are forgotten (they then get the first limit again).
constexpr qsizetype kMaxEntries = 1024;

} // namespace

std::chrono::minutes RepositoryAnswers::pauseAfter(int timeouts) {
    std::chrono::minutes pause{5};
    // 1 time-out gives 5 minutes, 2 give 10, 3 give 20 and 4 give 40. From 5 on, the loop stops at
    // 80, which is cut to 60. Zero or negative counts give 5.
    for (int i = 1; i < timeouts && pause < std::chrono::minutes{60}; ++i)
        pause *= 2;
    return std::min(pause, std::chrono::minutes{60});
}

void RepositoryAnswers::makeRoom(const QString& folder, Clock::time_point now) {
    // A sweep runs only for an unknown folder when the hash is full. It drops every entry whose
    // pause has ended, answered ones included. If all entries are still paused, nothing is dropped
    // and the hash grows by one.
    if (entries_.size() < kMaxEntries || entries_.contains(folder)) return;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->pausedUntil <= now ? entries_.erase(it) : std::next(it);
}

RepositoryAnswers::Standing RepositoryAnswers::standing(const QString& folder,
                                                        Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(folder);
    if (it == entries_.constEnd()) return {};
    return {now < it->pausedUntil, it->answered};
}

void RepositoryAnswers::timedOut(const QString& folder, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    makeRoom(folder, now);
    Entry& entry = entries_[folder];
    entry.timeouts = std::min(entry.timeouts + 1, 64);
    entry.pausedUntil = now + pauseAfter(entry.timeouts);
}

void RepositoryAnswers::answered(const QString& folder) {
    std::lock_guard lock(mutex_);
    makeRoom(folder, Clock::now());
    Entry& entry = entries_[folder];
    entry.answered = true;
    entry.timeouts = 0;
    entry.pausedUntil = {};
}

RepositoryAnswers& RepositoryAnswers::shared() {
    static RepositoryAnswers answers;
    return answers;
}
