#include "workspace/WorktreeGit.h"

#include "workspace/Git.h"
#include "workspace/GitSandbox.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sys/stat.h>

using WorktreeGit::FileChange;

namespace {

std::optional<int> n(int v) {
    return v;
}
const std::optional<int> none;

} // namespace

TEST(WorktreeGit, SelfTestPasses) {
    GitSandbox sandbox; // keeps the person's git configuration out
    EXPECT_TRUE(WorktreeGit::selfTest());
}

TEST(WorktreeGit, AheadBehindAndFetchTimeAgainstALocalOrigin) {
    GitSandbox sandbox;
    const QString origin = sandbox.init("origin.git", true);
    const QString work = sandbox.clone(origin, "work");
    GitSandbox::write(work + "/a.txt", "a\n");
    GitSandbox::commitAll(work, "first");
    GitSandbox::git(work, {"push", "-q", "origin", "main"});

    // Someone else pushes two commits; we make one of our own and fetch.
    const QString other = sandbox.clone(origin, "other");
    GitSandbox::commitAll(other, "theirs 1");
    GitSandbox::commitAll(other, "theirs 2");
    GitSandbox::git(other, {"push", "-q", "origin", "main"});
    GitSandbox::commitAll(work, "ours");
    GitSandbox::git(work, {"fetch", "-q"});
    GitSandbox::write(work + "/a.txt", "changed\n");
    GitSandbox::write(work + "/new.txt", "new\n");

    auto s = WorktreeGit::repoStatus(work);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "work");
    EXPECT_EQ(s->branch, "main");
    EXPECT_EQ(s->ahead, 1);
    EXPECT_EQ(s->behind, 2);
    EXPECT_EQ(s->dirty, 2);
    EXPECT_EQ(s->fetchedAt, QFileInfo(work + "/.git/FETCH_HEAD").lastModified().toUTC());
    EXPECT_EQ(s->path, work);
}

TEST(WorktreeGit, StatusWithoutOriginDetachedOrWithoutCommits) {
    GitSandbox sandbox;
    const QString repo = sandbox.init("repo.git-like");
    GitSandbox::write(repo + "/f.txt", "f\n");
    // No commits yet: no branch, so no status; the files are still listed, without counts.
    EXPECT_FALSE(WorktreeGit::repoStatus(repo));
    GitSandbox::write(repo + "/staged.txt", "s\n");
    GitSandbox::git(repo, {"add", "staged.txt"});
    EXPECT_EQ(WorktreeGit::changes(repo, 60),
              (std::vector<FileChange>{{"staged.txt", "added", none, none},
                                       {"f.txt", "new", none, none}}));

    GitSandbox::commitAll(repo, "x");
    auto s = WorktreeGit::repoStatus(repo);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "repo.git-like"); // the folder name as it is
    EXPECT_EQ(s->ahead, 0);
    EXPECT_EQ(s->behind, 0);
    EXPECT_EQ(s->dirty, 0);
    EXPECT_FALSE(s->fetchedAt);
    EXPECT_TRUE(WorktreeGit::changes(repo, 60).empty());

    GitSandbox::git(repo, {"checkout", "-q", "--detach"});
    EXPECT_EQ(WorktreeGit::repoStatus(repo)->branch, "HEAD");

    EXPECT_FALSE(WorktreeGit::repoStatus(sandbox.at("not-a-repo")));
    QDir().mkpath(sandbox.at("plain"));
    EXPECT_FALSE(WorktreeGit::repoStatus(sandbox.at("plain")));
    EXPECT_TRUE(WorktreeGit::changes(sandbox.at("plain"), 60).empty());
}

TEST(WorktreeGit, ChangesOfEveryKind) {
    GitSandbox sandbox;
    const QString repo = sandbox.init("repo");
    GitSandbox::write(repo + "/edit.txt", "1\n2\n3\n");
    GitSandbox::write(repo + "/gone.txt", "x\n");
    GitSandbox::write(repo + "/old.txt", "moving\n");
    GitSandbox::write(repo + "/my file.txt", "a\n");
    GitSandbox::write(repo + "/blob.bin", QByteArray("\0\1\2", 3));
    GitSandbox::commitAll(repo, "base");

    GitSandbox::write(repo + "/edit.txt", "1\nTWO\n3\n4\n");
    QFile::remove(repo + "/gone.txt");
    GitSandbox::git(repo, {"mv", "old.txt", "new.txt"});
    GitSandbox::write(repo + "/my file.txt", "a\nb\n");
    GitSandbox::write(repo + "/blob.bin", QByteArray("\3\0\4", 3));
    GitSandbox::write(repo + "/notes/todo.md", "later\n");

    const std::vector<FileChange> expected = {
        {"blob.bin", "modified", none, none}, // git counts no lines in binary files
        {"edit.txt", "modified", n(2), n(1)},    {"gone.txt", "deleted", n(0), n(1)},
        {"my file.txt", "modified", n(1), n(0)}, // quoted by status, not by numstat
        {"new.txt", "renamed", none, none},      // numstat names it "old.txt => new.txt"
        {"notes/", "new", none, none},
    };
    EXPECT_EQ(WorktreeGit::changes(repo, 60), expected);
}

TEST(WorktreeGit, MergeConflictIsModified) {
    GitSandbox sandbox;
    const QString repo = sandbox.init("repo");
    GitSandbox::write(repo + "/a.txt", "base\n");
    GitSandbox::commitAll(repo, "base");
    GitSandbox::git(repo, {"checkout", "-q", "-b", "side"});
    GitSandbox::write(repo + "/a.txt", "side\n");
    GitSandbox::commitAll(repo, "side");
    GitSandbox::git(repo, {"checkout", "-q", "main"});
    GitSandbox::write(repo + "/a.txt", "main\n");
    GitSandbox::commitAll(repo, "main");
    EXPECT_FALSE(GitSandbox::tryGit(repo, {"merge", "-q", "side"})); // conflicts

    auto changes = WorktreeGit::changes(repo, 60);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].path, "a.txt");
    EXPECT_EQ(changes[0].status, "modified");
    EXPECT_EQ(WorktreeGit::repoStatus(repo)->dirty, 1);
}

TEST(WorktreeGit, OnlyTheFirstStatusLinesWithinTheLimit) {
    GitSandbox sandbox;
    const QString repo = sandbox.init("repo");
    GitSandbox::commitAll(repo, "empty");
    for (int i = 0; i < 100; ++i)
        GitSandbox::write(repo + QString("/f%1.txt").arg(i, 3, 10, QChar('0')), "x\n");
    auto changes = WorktreeGit::changes(repo, 60);
    ASSERT_EQ(changes.size(), 60u);
    EXPECT_EQ(changes.front().path, "f000.txt");
    EXPECT_EQ(changes.back().path, "f059.txt");
    EXPECT_TRUE(WorktreeGit::changes(repo, 0).empty());
    EXPECT_EQ(WorktreeGit::repoStatus(repo)->dirty, 100);
}

// A repository found in another process's folder may configure programs for git to run.
// Reading its status and changes must start none of those the program can switch off.
TEST(WorktreeGit, RepositoryConfigStartsNoProgram) {
    GitSandbox sandbox;
    const QString repo = sandbox.init("repo");
    GitSandbox::write(repo + "/a.txt", "a\n");
    GitSandbox::write(repo + "/.gitattributes", "*.txt diff=conv\n");
    GitSandbox::commitAll(repo, "base");
    GitSandbox::write(repo + "/a.txt", "b\n");

    const QString marker = sandbox.at("ran");
    const QString script = GitSandbox::write(sandbox.at("hook.sh"),
                                             "#!/bin/sh\necho \"$0 $*\" >> '" + marker.toUtf8() +
                                                 "'\ncat >/dev/null 2>&1 </dev/null\nexit 0\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    GitSandbox::git(repo, {"config", "core.fsmonitor", script});
    GitSandbox::git(repo, {"config", "diff.external", script});
    GitSandbox::git(repo, {"config", "diff.conv.textconv", script});

    // The set-up is live: plain git runs them.
    GitSandbox::tryGit(repo, {"status", "--porcelain"});
    GitSandbox::tryGit(repo, {"diff", "HEAD"});
    ASSERT_TRUE(QFile::exists(marker));
    QFile::remove(marker);

    EXPECT_TRUE(WorktreeGit::repoStatus(repo));
    auto changes = WorktreeGit::changes(repo, 60);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (FileChange{"a.txt", "modified", n(1), n(1)}));
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(WorktreeGit, FilterDriversOfTheConfigNeverRun) {
    GitSandbox sandbox;
    const QString repo = sandbox.init("repo");
    GitSandbox::write(repo + "/a.txt", "a\n");
    GitSandbox::write(repo + "/b.txt", "b\n");
    GitSandbox::commitAll(repo, "base");

    const QString marker = sandbox.at("ran");
    const QString script =
        GitSandbox::write(sandbox.at("filter.sh"),
                          "#!/bin/sh\necho \"$0 $*\" >> '" + marker.toUtf8() + "'\nexec cat\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set up after the commit, so that only what the program runs could start them.
    GitSandbox::write(repo + "/.git/info/attributes", "a.txt filter=x\nb.txt filter=dotted.name\n");
    GitSandbox::git(repo, {"config", "filter.x.clean", script + " clean"});
    GitSandbox::git(repo, {"config", "filter.x.smudge", script + " smudge"});
    GitSandbox::git(repo, {"config", "filter.x.required", "true"});
    GitSandbox::git(repo, {"config", "filter.dotted.name.clean", script + " dotted"});
    // Same bytes, newer time: git has to read the files again, through their clean filters.
    const auto touch = [&] {
        for (const char* name : {"/a.txt", "/b.txt"}) {
            QFile f(repo + name);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(100),
                          QFileDevice::FileModificationTime);
        }
    };
    touch();
    GitSandbox::tryGit(repo, {"status", "--porcelain"});
    ASSERT_TRUE(QFile::exists(marker)) << "plain git runs the filters";
    QFile::remove(marker);
    GitSandbox::git(repo, {"update-index", "--really-refresh"});
    QFile::remove(marker);

    touch();
    GitSandbox::write(repo + "/c.txt", "new\n");
    const auto status = WorktreeGit::repoStatus(repo);
    ASSERT_TRUE(status);
    EXPECT_EQ(WorktreeGit::changes(repo, 60),
              (std::vector<FileChange>{{"c.txt", "new", none, none}}));
    EXPECT_FALSE(QFile::exists(marker)) << QFile(marker).readAll().toStdString();

    // A driver whose name git cannot take back from the command line: git is not run at all.
    GitSandbox::write(repo + "/.git/info/attributes", "a.txt filter=a=b\n");
    GitSandbox::git(repo, {"config", "filter.a=b.clean", script + " eq"});
    touch();
    EXPECT_FALSE(WorktreeGit::repoStatus(repo));
    EXPECT_TRUE(WorktreeGit::changes(repo, 60).empty());
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(WorktreeGit, FilterDriversToSwitchOffFromTheScopedConfig) {
    using Git::filterDrivers;
    // What `git config -z --show-scope --name-only` prints: scope and name, each ended by NUL.
    const auto listing = [](const QStringList& fields) { return fields.join(QChar(0)) + QChar(0); };
    EXPECT_EQ(filterDrivers(""), QStringList{});
    // The repository's own scopes are switched off, a name once however many define it; what
    // the system, the person or the command line define runs.
    EXPECT_EQ(filterDrivers(listing({"local", "filter.x.clean", "worktree", "filter.a.b.smudge",
                                     "global", "filter.lfs.process", "local", "filter.lfs.required",
                                     "system", "filter.sys.clean", "command", "filter.cmd.clean",
                                     "local", "filter.x.required", "local", "filter.loose"})),
              (QStringList{"x", "a.b", "lfs"}));
    // A scope this program does not know is not trusted.
    EXPECT_EQ(filterDrivers(listing({"unknown", "filter.u.clean"})), QStringList{"u"});
    // A name git cannot take back from the command line matters only where it is switched off.
    EXPECT_EQ(filterDrivers(listing({"global", "filter.a=b.clean"})), QStringList{});
    EXPECT_FALSE(filterDrivers(listing({"local", "filter.x.clean", "local", "filter.a=b.clean"})));
    EXPECT_FALSE(filterDrivers(listing({"local", QStringLiteral("filter.\uFFFD.clean")})));
    EXPECT_FALSE(filterDrivers(listing({"local", "filter.x.clean", "local"}))); // cut short
}

namespace {

// Same bytes, newer time: git has to read the file again, through its clean filter.
void touchLater(const QString& file) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(100), QFileDevice::FileModificationTime);
}

QString markerScript(const GitSandbox& sandbox, const QString& marker) {
    const QString script =
        GitSandbox::write(sandbox.at("filter.sh"),
                          "#!/bin/sh\necho \"$0 $*\" >> '" + marker.toUtf8() + "'\nexec cat\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

} // namespace

TEST(WorktreeGit, ASubmodulesOwnFilterNeverRuns) {
    GitSandbox sandbox;
    const QString library = sandbox.init("library");
    GitSandbox::write(library + "/lib.txt", "lib\n");
    GitSandbox::write(library + "/.gitattributes", "* filter=subevil\n");
    GitSandbox::commitAll(library, "library");
    const QString top = sandbox.init("top");
    GitSandbox::write(top + "/a.txt", "a\n");
    GitSandbox::git(top,
                    {"-c", "protocol.file.allow=always", "submodule", "add", "-q", library, "sub"});
    GitSandbox::commitAll(top, "with the library");
    GitSandbox::git(top, {"worktree", "add", "-q", "-b", "side", sandbox.at("top-side")});

    // The filter is the submodule's own: its config, its attributes, set after the commits.
    const QString marker = sandbox.at("ran");
    const QString script = markerScript(sandbox, marker);
    const QString sub = top + "/sub";
    GitSandbox::git(sub, {"config", "filter.subevil.clean", script + " clean"});
    GitSandbox::git(sub, {"config", "filter.subevil.smudge", script + " smudge"});
    touchLater(sub + "/lib.txt");
    GitSandbox::tryGit(top, {"status", "--porcelain"});
    ASSERT_TRUE(QFile::exists(marker)) << "plain git runs the submodule's filter";
    QFile::remove(marker);
    GitSandbox::git(sub, {"update-index", "--really-refresh"});
    QFile::remove(marker);

    touchLater(sub + "/lib.txt");
    GitSandbox::write(sub + "/untracked.txt", "x\n");
    const auto status = WorktreeGit::repoStatus(top);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->dirty, 0); // the submodule's own changes are its own repository's
    EXPECT_TRUE(WorktreeGit::changes(top, 60).empty());
    EXPECT_FALSE(QFile::exists(marker)) << QFile(marker).readAll().toStdString();

    // A submodule moved to another commit is still the top repository's change.
    GitSandbox::git(sub, {"-c", "user.name=t", "-c", "user.email=t@example.invalid", "commit", "-q",
                          "--no-verify", "--allow-empty", "-m", "moved"});
    QFile::remove(marker);
    const auto moved = WorktreeGit::repoStatus(top);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->dirty, 1);
    const auto changes = WorktreeGit::changes(top, 60);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].path, "sub");
    EXPECT_FALSE(QFile::exists(marker)) << QFile(marker).readAll().toStdString();
}

// Each question is asked once, and several are out at the same time: every one of these waits
// until all three have started, which asking one after another would never see.
TEST(WorktreeGit, QuestionsAskedTogetherAreAllOutAtOnce) {
    std::atomic<int> started{0};
    std::vector<int> sawAll(3, 0);
    Git::askTogether(3, [&](std::size_t i) {
        ++started;
        QElapsedTimer clock;
        clock.start();
        while (started < 3 && clock.elapsed() < 10'000)
            QThread::msleep(1);
        sawAll[i] += started == 3 ? 1 : 100;
    });
    EXPECT_EQ(sawAll, std::vector<int>(3, 1));

    std::vector<std::atomic<int>> asked(50);
    Git::askTogether(asked.size(), [&](std::size_t i) { ++asked[i]; });
    for (const auto& count : asked)
        EXPECT_EQ(count, 1);
    Git::askTogether(0, [](std::size_t) { ADD_FAILURE(); });
}

TEST(WorktreeGit, AFifoAmongTheGitFilesIsNeverWaitedOn) {
    struct Case {
        const char* name;
        std::function<void(const QString& repo, const QString& linked)> plant;
        bool linked; // run in the linked worktree
    };
    const auto fifo = [](const QString& path) {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    };
    const std::vector<Case> cases = {
        {"HEAD", [&](const QString& repo, const QString&) { fifo(repo + "/.git/HEAD"); }, false},
        {"config", [&](const QString& repo, const QString&) { fifo(repo + "/.git/config"); },
         false},
        {"an included config",
         [&](const QString& repo, const QString&) {
             fifo(repo + "/.git/more.config");
             GitSandbox::git(repo, {"config", "include.path", repo + "/.git/more.config"});
         },
         false},
        {"a linked worktree's commondir",
         [&](const QString& repo, const QString&) {
             fifo(repo + "/.git/worktrees/side/commondir");
         },
         true},
        {"the common folder's config seen from a linked worktree",
         [&](const QString& repo, const QString&) { fifo(repo + "/.git/config"); }, true},
        {"the .git file of a linked worktree",
         [&](const QString&, const QString& linked) { fifo(linked + "/.git"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GitSandbox sandbox;
        const QString repo = sandbox.init("repo");
        GitSandbox::write(repo + "/a.txt", "a\n");
        GitSandbox::commitAll(repo, "base");
        const QString linked = sandbox.at("side");
        GitSandbox::git(repo, {"worktree", "add", "-q", "-b", "side", linked});
        c.plant(repo, linked);

        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(WorktreeGit::repoStatus(c.linked ? linked : repo));
        EXPECT_LT(clock.elapsed(), 10'000);
    }
}

// The person's own clean filter (large-file storage installs one in ~/.gitconfig) runs as plain
// git runs it, so a touched file it keeps unchanged reads unchanged. A driver the repository's
// own config defines (locally, for its worktree, or in a file it includes) never runs, even
// under a name the person's config defines too.
TEST(WorktreeGit, ThePersonsOwnFiltersRunTheRepositorysNever) {
    GitSandbox sandbox;
    const QString gitconfig = sandbox.useHome();
    const QString upper = GitSandbox::write(sandbox.at("upper.sh"), "#!/bin/sh\nexec tr a-z A-Z\n");
    QFile::setPermissions(upper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    GitSandbox::write(gitconfig, "[filter \"upper\"]\n\tclean = " + upper.toUtf8() +
                                     "\n\trequired = true\n[filter \"shared\"]\n\tclean = " +
                                     upper.toUtf8() + "\n");

    const QString repo = sandbox.init("repo");
    GitSandbox::git(repo, {"config", "extensions.worktreeConfig", "true"});
    GitSandbox::write(repo + "/.gitattributes", "a.txt filter=upper\n");
    for (const char* name : {"a", "b", "c", "d", "e"})
        GitSandbox::write(repo + "/" + name + ".txt", QByteArray(name) + "\n");
    GitSandbox::commitAll(repo, "base"); // a.txt is kept as "A"

    // Set up after the commit, so that only what the program runs could start them.
    const QString marker = sandbox.at("ran");
    const QString script = markerScript(sandbox, marker);
    GitSandbox::write(
        repo + "/.git/info/attributes",
        "b.txt filter=mine\nc.txt filter=shared\nd.txt filter=inc\ne.txt filter=wt\n");
    GitSandbox::git(repo, {"config", "filter.mine.clean", script + " mine"});
    GitSandbox::git(repo, {"config", "filter.shared.clean", script + " shared"});
    GitSandbox::git(repo, {"config", "--worktree", "filter.wt.clean", script + " wt"});
    GitSandbox::write(sandbox.at("included"),
                      "[filter \"inc\"]\n\tclean = " + script.toUtf8() + " inc\n");
    GitSandbox::git(repo, {"config", "include.path", sandbox.at("included")});
    const auto touchAll = [&] {
        for (const char* name : {"/a.txt", "/b.txt", "/c.txt", "/d.txt", "/e.txt"})
            touchLater(repo + name);
    };
    touchAll();
    EXPECT_EQ(GitSandbox::git(repo, {"status", "--porcelain"}), "");
    ASSERT_TRUE(QFile::exists(marker)) << "plain git runs the repository's filters";
    QFile::remove(marker);

    touchAll();
    const auto status = WorktreeGit::repoStatus(repo);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->dirty, 0);
    touchAll();
    EXPECT_TRUE(WorktreeGit::changes(repo, 60).empty());
    EXPECT_FALSE(QFile::exists(marker)) << QFile(marker).readAll().toStdString();
}
