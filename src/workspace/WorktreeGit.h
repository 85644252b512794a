#pragma once
// The one place that asks git itself about a repository: its status against origin, and the
// changed files of a checkout with their line counts.

#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

namespace WorktreeGit {

struct RepoStatus {
    QString name;                       // last path component of `path`
    QString branch;                     // as git abbreviates it ("HEAD" when detached)
    int ahead = 0;                      // commits on the branch that origin/<branch> lacks
    int behind = 0;                     // commits on origin/<branch> that the branch lacks
    int dirty = 0;                      // entries git lists as changed or untracked
    std::optional<QDateTime> fetchedAt; // modification time of .git/FETCH_HEAD
    QString path;
    bool operator==(const RepoStatus&) const = default;
};

struct FileChange {
    QString path;   // relative to the checkout's root; for a rename, the new path
    QString status; // "new", "deleted", "added", "renamed" or "modified"
    std::optional<int> add;
    std::optional<int> del;
    bool operator==(const FileChange&) const = default;
};

// Four git runs; absent when the branch cannot be read (not a repository, no commits yet), and
// when git ran out of time there (or the repository is left alone after it did).
std::optional<RepoStatus> repoStatus(const QString& path);

// The statuses of `paths`, in their order, the absent ones left out; asked a few at once, so
// that a repository git waits on delays the others by at most its time limit.
std::vector<RepoStatus> repoStatuses(const std::vector<QString>& paths);

// The number of entries `git status --porcelain` lists in the checkout at `path`; absent when
// git cannot tell (or does not in time).
std::optional<int> dirtyCount(const QString& path);

// The first `limit` changed files in git's order; empty when git cannot list them, or not in
// time.
std::vector<FileChange> changes(const QString& path, int limit);

bool selfTest();

} // namespace WorktreeGit
