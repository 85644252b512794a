#pragma once
// Real git repositories in a private temporary folder, made with /usr/bin/git. The person's
// own git configuration is never read: no system file, an empty global file, and every
// repository gets its own identity.

#include "workspace/Git.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class GitSandbox {
public:
    GitSandbox();
    ~GitSandbox();
    GitSandbox(const GitSandbox&) = delete;
    GitSandbox& operator=(const GitSandbox&) = delete;

    bool isValid() const { return dir_.isValid(); }
    // The real path of the folder (git writes real paths into worktree files).
    QString path() const { return root_; }
    QString at(const QString& relative) const { return root_ + "/" + relative; }

    // Runs git in `folder` (plainly, without the program's hardening); absent when it failed.
    static std::optional<QString> tryGit(const QString& folder, const QStringList& args);
    // Like tryGit, but a failure fails the current test.
    static QString git(const QString& folder, const QStringList& args);

    // A new repository at `relative` on branch "main", with its own identity; its path.
    QString init(const QString& relative, bool bare = false) const;
    // A clone of `source` at `relative`, with its own identity; its path.
    QString clone(const QString& source, const QString& relative) const;
    // Writes a file (creating its folders); returns its path.
    static QString write(const QString& file, const QByteArray& content);
    // Stages everything and commits.
    static void commitAll(const QString& repo, const QString& message);

    // From here on git finds the person's own configuration where it does in a real session,
    // as "~/.gitconfig" in a home folder inside the sandbox (HOME and XDG_CONFIG_HOME point
    // there while the sandbox lives); the path of that file, empty for now.
    QString useHome();

private:
    static void identify(const QString& repo);
    QTemporaryDir dir_;
    QString root_;
    QByteArray savedNoSystem_, savedGlobal_, savedHome_, savedConfigHome_;
    bool homeUsed_ = false;
};

// Git's time limits cut down while the object lives, for repositories that never answer.
class GitTimeLimits {
public:
    explicit GitTimeLimits(Git::TimeLimits limits) : saved_(Git::timeLimits()) {
        Git::setTimeLimits(limits);
    }
    ~GitTimeLimits() { Git::setTimeLimits(saved_); }
    GitTimeLimits(const GitTimeLimits&) = delete;
    GitTimeLimits& operator=(const GitTimeLimits&) = delete;

private:
    Git::TimeLimits saved_;
};
