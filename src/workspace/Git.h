#pragma once
// Running git in a folder that another process works in. Such a folder's repository config is
// outside input, so every run switches off what that config could otherwise make git start on
// a read-only query: the file-system monitor hook, hooks, external diff and text-conversion
// drivers on diffs, and every filter driver the config defines (the clean filter would
// otherwise run on each file `status` finds touched). Optional index locks are skipped too, so
// that reading never writes into someone else's repository.

#include <optional>
#include <QString>
#include <QStringList>

namespace Git {

// The argument vector of a hardened run in `folder`: "-C", the folder, the hardening options
// (each of `filterDrivers` emptied), then `args` ("--no-ext-diff --no-textconv" added right
// after a leading "diff", and "--ignore-submodules=dirty" after a leading "diff" or "status").
QStringList arguments(const QString& folder, const QStringList& args,
                      const QStringList& filterDrivers = {});

// The names of the filter drivers the config seen from `folder` defines, from the NUL-separated
// output of `git config -z --name-only --get-regexp '^filter\.'`; absent when one of them
// cannot be switched off from the command line (a name with "=" or a character that did not
// decode).
std::optional<QStringList> filterDrivers(const QString& configNames);

// Whether git can be run in `folder` without waiting on a FIFO: the git folder it would find
// (".git", the folder a ".git" file names, or `folder` itself when it is one) and the common
// folder a linked worktree's "commondir" names hold HEAD, config, config.worktree and
// commondir only as regular files. True when there is no git folder at all (git then fails
// on its own).
bool filesSafe(const QString& folder);

// How long listing the filter drivers may take: it reads nothing but config files, so a
// longer wait means an included file that never ends (a FIFO).
inline constexpr int filterListingTimeoutMs = 5'000;

// Runs /usr/bin/git with success required; its standard output, or absent when it could not
// run or failed. Reading the config first runs nothing of the repository's; when a filter
// driver could not be switched off, or a git file is not a regular file, git is not run at all.
std::optional<QString> run(const QString& folder, const QStringList& args);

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
