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

// Four git runs; absent when the branch cannot be read (not a repository, no commits yet).
std::optional<RepoStatus> repoStatus(const QString& path);

// The first `limit` changed files in git's order; empty when git cannot list them.
std::vector<FileChange> changes(const QString& path, int limit);

bool selfTest();

} // namespace WorktreeGit
