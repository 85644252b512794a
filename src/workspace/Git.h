#pragma once
// Running git in a folder that another process works in. Such a folder's repository config is
// outside input, so every run switches off what that config could otherwise make git start on
// a read-only query: the file-system monitor hook, hooks, external diff and text-conversion
// drivers on diffs, and the filter drivers the repository's own config defines (the clean
// filter would otherwise run on each file `status` finds touched). The filters of the person's
// own and the system's config run as plain git runs them, so a file they keep unchanged reads
// unchanged. Optional index locks are skipped too, so that reading never writes into someone
// else's repository.
//
// A repository can also keep git waiting (a FIFO where git reads a file, a network mount, a
// huge tree), so every run has a time limit well under a minute. One that runs out of time is
// left alone for a while, and what was asked about it counts as unreadable.

#include <cstddef>
#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

namespace Git {

// The argument vector of a hardened run in `folder`: "-C", the folder, the hardening options
// (each of `filterDrivers` emptied), then `args` ("--no-ext-diff --no-textconv" added right
// after a leading "diff", and "--ignore-submodules=dirty" after a leading "diff" or "status").
QStringList arguments(const QString& folder, const QStringList& args,
                      const QStringList& filterDrivers = {});

// The names of the filter drivers to switch off, from the NUL-separated output of
// `git config -z --show-scope --name-only --get-regexp '^filter\.'` (a scope, then a name):
// every name that a scope other than the system's, the person's own and the command line's
// defines (the repository's config, its worktree's, and the files these include). Absent when
// one of them cannot be switched off from the command line (a name with "=" or a character
// that did not decode) or the listing is cut short.
std::optional<QStringList> filterDrivers(const QString& scopedNames);

// Whether git can be run in `folder` without waiting on a FIFO: the git folder it would find
// (".git", the folder a ".git" file names, or `folder` itself when it is one) and the common
// folder a linked worktree's "commondir" names hold HEAD, config, config.worktree and
// commondir only as regular files. True when there is no git folder at all (git then fails
// on its own). Git reads many more files than these; the time limit covers the rest.
bool filesSafe(const QString& folder);

// How long listing the filter drivers may take (at most the run's own limit): it reads nothing
// but config files, so a longer wait means an included file that never ends (a FIFO).
inline constexpr int filterListingTimeoutMs = 5'000;

// How long one git run may take: a repository the program has not yet seen answer gets the
// first limit; one that answered before (a large one whose cache went cold) the longer one.
struct TimeLimits {
    int firstMs = 25'000;
    int answeredMs = 50'000;
};
TimeLimits timeLimits();
// For tests, which cannot wait that long for a repository that never answers.
void setTimeLimits(const TimeLimits& limits);

// One go of questions about the repository at `folder` (a refresh's status, a phone's request
// for changes): the config is listed once for all of its runs, and after one run runs out of
// time, or while the repository is left alone after an earlier time-out, no further git is
// started and `stuck()` says so.
class Repository {
public:
    explicit Repository(QString folder);
    ~Repository();
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;

    // Runs /usr/bin/git with success required; its standard output, or absent when it could
    // not run, failed or ran out of time. Reading the config first runs nothing of the
    // repository's; when a filter driver could not be switched off, or a git file is not a
    // regular file, git is not run at all.
    std::optional<QString> run(const QStringList& args);

    // Whether an answer is missing because git was (or would again be) waited on too long.
    bool stuck() const { return stuck_; }

private:
    std::optional<QByteArray> timed(const QStringList& args, int limitMs, int* exitStatus);
    bool prepare();

    QString folder_;
    int limitMs_ = 0;
    bool prepared_ = false;
    bool refused_ = false; // git is never run here (see `run`)
    bool stuck_ = false;
    bool answeredAny_ = false;
    QStringList drivers_;
};

// A single run in a go of its own.
std::optional<QString> run(const QString& folder, const QStringList& args);

// Calls `ask(0)` to `ask(count - 1)` on a few threads at once (the caller's among them) and
// returns when all are done, so that a repository git waits on holds up only its own thread
// while the others are read.
void askTogether(std::size_t count, const std::function<void(std::size_t)>& ask);

// A repository the self-tests work in, in a private temporary folder named by its real path
// (git writes real paths into worktree files): "<root>/shop" on "main" with one empty commit,
// and its linked worktree "<root>/shop-feature-x" on "feat/x". Removed with the object.
class ScratchRepository {
public:
    explicit ScratchRepository(const QString& prefix);
    ~ScratchRepository();
    ScratchRepository(const ScratchRepository&) = delete;
    ScratchRepository& operator=(const ScratchRepository&) = delete;

    // Whether git made both.
    bool made() const { return made_; }
    // The folder that holds both; itself outside any repository.
    const QString& root() const { return root_; }
    QString shop;
    QString feature;

private:
    QString root_;
    bool made_ = false;
};

} // namespace Git
