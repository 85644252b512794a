/*
 * Gives each test a temporary folder for git repositories, keeping git away from the user's own
 * configuration. The constructor points GIT_CONFIG_GLOBAL at an empty file and turns off the
 * system configuration; useHome can also move HOME and XDG_CONFIG_HOME into the sandbox. The
 * destructor puts the saved variables back. Repositories made by init and clone get a local
 * identity so that commitAll works.
 */
#include "workspace/GitSandbox.h"

#include "process/Shell.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

GitSandbox::GitSandbox() : dir_(QDir::tempPath() + "/tolvenor-git-XXXXXX") {
    // The canonical path makes paths built from the root compare equal to the resolved paths that
    // git and the process table report.
    root_ = QFileInfo(dir_.path()).canonicalFilePath();
    // The values are saved before being overwritten. A null value means the variable was unset,
    // which the destructor restores by unsetting it.
    savedNoSystem_ = qgetenv("GIT_CONFIG_NOSYSTEM");
    savedGlobal_ = qgetenv("GIT_CONFIG_GLOBAL");
    const QString global = at(".gitconfig-global");
    write(global, "");
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_CONFIG_GLOBAL", global.toLocal8Bit());
}

GitSandbox::~GitSandbox() {
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("GIT_CONFIG_NOSYSTEM", savedNoSystem_);
    restore("GIT_CONFIG_GLOBAL", savedGlobal_);
    // HOME and XDG_CONFIG_HOME were only changed if useHome ran.
    if (homeUsed_) {
        restore("HOME", savedHome_);
        restore("XDG_CONFIG_HOME", savedConfigHome_);
    }
}

QString GitSandbox::useHome() {
    // Only the first call saves the originals, so a second call can't save sandbox values in their
    // place.
    if (!homeUsed_) {
        homeUsed_ = true;
        savedHome_ = qgetenv("HOME");
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    }
    const QString home = at("home");
    QDir().mkpath(home + "/.config");
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    // With GIT_CONFIG_GLOBAL unset, git reads $HOME/.gitconfig, which is written empty below.
    qunsetenv("GIT_CONFIG_GLOBAL");
    return write(home + "/.gitconfig", "");
}

std::optional<QString> GitSandbox::tryGit(const QString& folder, const QStringList& args) {
    return Shell::run("/usr/bin/git", QStringList{"-C", folder} + args, true);
}

QString GitSandbox::git(const QString& folder, const QStringList& args) {
    auto out = tryGit(folder, args);
    // A failed command records a non-fatal failure and returns an empty string, so the test
    // carries on.
    EXPECT_TRUE(out) << "git " << args.join(' ').toStdString() << " in " << folder.toStdString();
    return out.value_or(QString());
}

// A local identity lets commits succeed without any user configuration, and signing is turned off.
void GitSandbox::identify(const QString& repo) {
    git(repo, {"config", "user.name", "Test"});
    git(repo, {"config", "user.email", "test@example.invalid"});
    git(repo, {"config", "commit.gpgsign", "false"});
}

QString GitSandbox::init(const QString& relative, bool bare) const {
    const QString repo = at(relative);
    QDir().mkpath(repo);
    // Naming the branch "main" lets tests rely on it whatever git's default is.
    QStringList args{"init", "-q", "-b", "main"};
    if (bare) args << "--bare";
    git(repo, args);
    identify(repo);
    return repo;
}

QString GitSandbox::clone(const QString& source, const QString& relative) const {
    const QString repo = at(relative);
    git(root_, {"clone", "-q", source, repo});
    identify(repo);
    return repo;
}

QString GitSandbox::write(const QString& file, const QByteArray& content) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // If the file can't be opened, nothing is written, but the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    return file;
}

void GitSandbox::commitAll(const QString& repo, const QString& message) {
    git(repo, {"add", "-A"});
    // --allow-empty lets commitAll succeed with nothing staged, as on a fresh repository, and
    // --no-verify skips hooks.
    git(repo, {"commit", "-q", "--no-verify", "--allow-empty", "-m", message});
}
