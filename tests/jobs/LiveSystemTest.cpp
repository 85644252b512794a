// The live sources of the sleep-assertion detector on real processes: the open-files walk over
// a holder, its children and grandchildren, and which holding processes count as holders.

#include "jobs/LiveSystem.h"
#include "jobs/JobRegistry.h"
#include "platform/fake/FakeSleepHolders.h"
#include "platform/PlatformFacts.h"
#include "platform/ProcessTable.h"
#include "process/ProcInfo.h"

#include "support/ChildProcess.h"
#include "support/OwnPathNamesAnAgent.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <set>

namespace {

using Holder = SleepAssertionDetector::Holder;

// Every descendant of `pid`, deepest last.
std::vector<int32_t> descendants(int32_t pid) {
    std::vector<int32_t> out;
    for (int32_t child : LiveSystem::children(pid)) {
        out.push_back(child);
        const auto below = descendants(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

// A shell script run as a child; its whole tree is ended with it.
class Script {
public:
    Script(const QString& shell, const QString& script, const QString& folder)
        : child_(shell, {"-c", script}, folder) {}
    ~Script() {
        for (int32_t pid : descendants(child_.pid()))
            ::kill(pid, SIGKILL);
        child_.killAndReap();
    }
    int32_t pid() const { return child_.pid(); }

private:
    ChildProcess child_;
};

std::set<QString> asSet(const std::vector<QString>& paths) {
    return {paths.begin(), paths.end()};
}

// A private folder under its real path (the kernel reports resolved paths). It is made in the
// test's working folder, since files under the temporary folders are never work products.
struct Folder {
    QTemporaryDir dir{QDir::currentPath() + "/live-XXXXXX"};
    QString path = QFileInfo(dir.path()).canonicalFilePath();
    // A checkout under /tmp puts the working folder among the temporary ones, where no file
    // is ever a work product: the tests that need one then name the scratch folders themselves.
    bool scratch = PlatformFacts::isScratchPath(path + "/");
    QString at(const QString& name) const { return path + "/" + name; }
    // A copy of a system program under another name, so that the process shows that name.
    QString copy(const QString& program, const QString& name) const {
        QDir().mkpath(QFileInfo(at(name)).absolutePath());
        EXPECT_TRUE(QFile::copy(program, at(name)));
        QFile::setPermissions(at(name), QFile::ReadOwner | QFile::ExeOwner);
        return at(name);
    }
};

// The scratch folders a test names for as long as it runs; only `folders` are scratch.
struct ScratchFolders {
    explicit ScratchFolders(const QStringList& folders) {
        PlatformFacts::setScratchFoldersForTesting(folders);
    }
    ~ScratchFolders() { PlatformFacts::setScratchFoldersForTesting(std::nullopt); }
};

struct FakeHolders {
    FakeHolders() { platform::SleepHolders::install(&fake); }
    ~FakeHolders() { platform::SleepHolders::install(nullptr); }
    platform::FakeSleepHolders fake;
};

// Sleep holders that note whether they were ever asked on the main thread.
class ThreadNotingHolders : public platform::FakeSleepHolders {
public:
    std::vector<int32_t> holders() override {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) askedOnMain = true;
        return FakeSleepHolders::holders();
    }
    std::atomic<bool> askedOnMain = false;
};

} // namespace

TEST(LiveSystem, WalkFindsFilesOpenForWritingDownToGrandchildren) {
    Folder f;
    std::optional<ScratchFolders> scratch;
    if (f.scratch) scratch.emplace(QStringList{});
    // A sparse 4.2 GB export, appended to by the holder.
    {
        QFile mov(f.at("launch.mov"));
        ASSERT_TRUE(mov.open(QIODevice::WriteOnly));
        ASSERT_TRUE(mov.resize(4'200'000'000LL));
    }
    QFile(f.at("readonly.mov")).open(QIODevice::WriteOnly);
    const QString script =
        "exec 3>>launch.mov 4<readonly.mov 5>/dev/null\n"
        "sh -c 'exec 6>>child.wav; sh -c \"exec 7<>grand.mp4; "
        "sh -c \\\"exec 8>deep.mov; sleep 30; :\\\" & sleep 30; :\" & sleep 30; :' &\n"
        "sleep 30; :\n";
    Script holder("/bin/sh", script, f.path);
    ASSERT_GT(holder.pid(), 0);
    const std::set<QString> expected{f.at("launch.mov"), f.at("child.wav"), f.at("grand.mp4")};
    std::set<QString> found;
    EXPECT_TRUE(waitUntil([&] {
        found = asSet(LiveSystem::writingFiles(holder.pid()));
        return found == expected && QFile::exists(f.at("deep.mov"));
    })) << QStringList(found.begin(), found.end()).join(", ").toStdString();
    // The deeper file, and nothing only read or not a regular file, is left out.
    found = asSet(LiveSystem::writingFiles(holder.pid()));
    EXPECT_EQ(found, expected);
    EXPECT_EQ(asSet(LiveSystem::openForWriting(holder.pid())),
              std::set<QString>{f.at("launch.mov")});

    // The detector on these live sources, with a holder list of its own.
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    SleepAssertionDetector detector(
        {[&] {
             return std::vector<Holder>{{holder.pid(), "sh", std::nullopt, f.path}};
         },
         LiveSystem::writingFiles, LiveSystem::fileStat});
    EXPECT_TRUE(detector.poll(t0, {}).empty());
    const auto updates = detector.poll(t0.addSecs(60), {});
    ASSERT_EQ(updates.size(), 1u);
    const Job& job = *updates[0].upserted();
    EXPECT_EQ(job.title, "launch.mov");
    ASSERT_EQ(job.facts.size(), 2u);
    const auto stat = LiveSystem::fileStat(f.at("launch.mov"));
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->size, 4'200'000'000ULL);
    EXPECT_EQ(job.facts[1].text, "launch.mov last written " +
                                     SleepAssertionDetector::shortTime(stat->modified) +
                                     ", 4.2 GB");
}

TEST(LiveSystem, GoneProcessesAndFilesGiveNothing) {
    ChildProcess child("/bin/sleep", {"30"});
    const int32_t pid = child.pid();
    child.killAndReap();
    EXPECT_TRUE(LiveSystem::openForWriting(pid).empty());
    EXPECT_TRUE(LiveSystem::writingFiles(pid).empty());
    EXPECT_TRUE(LiveSystem::children(pid).empty());
    EXPECT_TRUE(LiveSystem::children(0).empty());
    EXPECT_FALSE(LiveSystem::fileStat("/nonexistent/file.mov"));
    EXPECT_FALSE(LiveSystem::fileStat(""));
}

TEST(LiveSystem, HoldersLeaveOutAgentsAndStandInForKeepAwakeWrappers) {
    SKIP_WHERE_OWN_PATH_NAMES_AN_AGENT();
    Folder f;
    const QString withCommand = f.copy("/bin/sh", "cmd/caffeinate");
    const QString inhibit = f.copy("/bin/sh", "cmd/systemd-inhibit");
    const QString bare = f.copy("/bin/sleep", "bare/caffeinate");
    const QString agent = f.copy("/bin/sh", "agent/claude");
    const QString manager = f.copy("/bin/sh", "manager/systemd");
    const QString sleep = QFileInfo("/bin/sleep").canonicalFilePath();
    const QString shell = QFileInfo("/bin/sh").canonicalFilePath();

    ChildProcess plain("/bin/sleep", {"30"}, f.path);
    Script wrapped(withCommand, "sleep 30; :", f.path);
    Script inhibited(inhibit, "sleep 30; :", f.path);
    // Two wrappers without a command, started by one shell, stand for that shell.
    Script twice("/bin/sh", bare + " 30 & " + bare + " 30 & wait", f.path);
    // Wrappers under an agent, one level and two levels down.
    Script underAgent(agent, bare + " 30; :", f.path);
    Script belowAgent(agent, "/bin/sh -c '" + bare + " 30; :'; :", f.path);
    // A wrapper adopted by the service manager stands for nothing but itself.
    Script adopted(manager, bare + " 30; :", f.path);
    ChildProcess gone("/bin/sleep", {"30"});
    const int32_t gonePid = gone.pid();
    gone.killAndReap();

    auto childRunning = [&](int32_t pid, const QString& path) {
        const auto kids = LiveSystem::children(pid);
        return !kids.empty() && ProcInfo::executablePath(kids.front()) == path;
    };
    auto bothRun = [&](int32_t pid, const QString& path) {
        const auto kids = LiveSystem::children(pid);
        return kids.size() == 2 && ProcInfo::executablePath(kids[0]) == path &&
               ProcInfo::executablePath(kids[1]) == path;
    };
    ASSERT_TRUE(waitUntil([&] {
        return childRunning(wrapped.pid(), sleep) && childRunning(inhibited.pid(), sleep) &&
               bothRun(twice.pid(), bare) && childRunning(underAgent.pid(), bare) &&
               childRunning(adopted.pid(), bare) && !descendants(belowAgent.pid()).empty() &&
               ProcInfo::executablePath(descendants(belowAgent.pid()).back()) == bare;
    }));
    const auto twiceKids = LiveSystem::children(twice.pid());
    const int32_t agentChild = LiveSystem::children(underAgent.pid()).front();
    const int32_t agentGrandchild = descendants(belowAgent.pid()).back();
    const int32_t adoptedWrapper = LiveSystem::children(adopted.pid()).front();

    // The readers share a pass of the process table: one read now, after every child has
    // become what it runs, so none is seen as the shell it was forked from.
    platform::ProcessTable::current().pass(0);

    FakeHolders holders;
    holders.fake.set({ProcInfo::ownPID(), plain.pid(), wrapped.pid(), inhibited.pid(), twiceKids[0],
                      twiceKids[1], agentChild, agentGrandchild, adoptedWrapper, gonePid});
    const auto found = LiveSystem::holders();

    std::vector<std::pair<int32_t, QString>> got;
    for (const Holder& h : found)
        got.emplace_back(h.pid, h.name);
    const std::vector<std::pair<int32_t, QString>> expected{
        {plain.pid(), "sleep"},
        {LiveSystem::children(wrapped.pid()).front(), "sleep"},
        {LiveSystem::children(inhibited.pid()).front(), "sleep"},
        {twice.pid(), QFileInfo(shell).fileName()},
        {adoptedWrapper, "caffeinate"},
    };
    EXPECT_EQ(got, expected);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].cwd, f.path);
    EXPECT_EQ(found[0].path, sleep);
    for (const Holder& h : found)
        EXPECT_FALSE(h.bundleID);

    EXPECT_TRUE(LiveSystem::isAgent(agentChild));
    EXPECT_TRUE(LiveSystem::isAgent(agentGrandchild));
    EXPECT_FALSE(LiveSystem::isAgent(plain.pid()));
}

TEST(LiveSystem, AHolderInTheHomeShowsItsExportBesideAgentJobsButNoCacheOrTempFile) {
    Folder f;
    TempHome env;
    const QString home = f.at("home");
    env.env().setHome(home);
    env.env().setValue("XDG_CACHE_HOME", home + "/.xdg-cache");
    QTemporaryDir temp("/tmp/tolvenor-scratch-XXXXXX");
    // With the clone itself under /tmp, only this test's own scratch folder stays scratch.
    std::optional<ScratchFolders> scratch;
    if (f.scratch) scratch.emplace(QStringList{QFileInfo(temp.path()).canonicalFilePath()});
    for (const char* sub : {".cache/thumbnails", ".xdg-cache", "Videos"})
        ASSERT_TRUE(QDir().mkpath(home + "/" + sub));
    // Caches far bigger than the export, which would win were they candidates.
    for (const QString& big :
         QStringList{home + "/.cache/thumbnails/big.png", home + "/.xdg-cache/a.mov",
                     temp.filePath("scratch.mov")}) {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(2'000'000'000LL));
    }
    Script editor("/bin/sh",
                  "exec 3>>.cache/thumbnails/big.png 4>>.xdg-cache/a.mov 5>>'" +
                      temp.filePath("scratch.mov") + "' 6>>Videos/out.mp4\nsleep 30; :\n",
                  home);
    Script viewer("/bin/sh", "exec 3>>.cache/thumbnails/t.png 4>>/dev/null\nsleep 30; :\n", home);
    ASSERT_TRUE(waitUntil([&] {
        return LiveSystem::writingFiles(editor.pid()).size() == 4 &&
               LiveSystem::writingFiles(viewer.pid()).size() == 1;
    }));

    // Desktop programs work in the home folder; an agent's job lies under it.
    auto detector = std::make_shared<SleepAssertionDetector>(SleepAssertionDetector::Sys{
        [&] {
            return std::vector<Holder>{
                {editor.pid(), "Kdenlive", std::nullopt, home, "/usr/bin/kdenlive"},
                {viewer.pid(), "Image Viewer", std::nullopt, home, "/usr/bin/eog"}};
        },
        LiveSystem::writingFiles, LiveSystem::fileStat});
    JobRegistry registry({detector});
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    Job agent;
    agent.id = "claude:s";
    agent.source = "Claude Code";
    agent.title = "app";
    agent.state = Job::running();
    agent.startedAt = agent.since = t0;
    agent.dedupeKey = "path:" + home + "/code/app";
    agent.priority = 3;
    registry.apply({JobUpdate::upsert(agent)}, true);
    registry.tick(t0);
    registry.tick(t0.addSecs(60));

    QStringList shown;
    for (const Job& job : registry.visible())
        shown << job.title;
    EXPECT_EQ(shown, (QStringList{"app", "out.mp4"}));
    EXPECT_EQ(registry.jobs().size(), 2u); // the viewer wrote no work product: no job
}

TEST(LiveSystem, TheDetectorsSourcesReadOffTheMainThreadAndAnswerFromTheLastReading) {
    Folder f;
    if (f.scratch)
        GTEST_SKIP() << "the build folder is under a temporary folder: " << f.path.toStdString();
    Script holder("/bin/sh", "exec 3>>render.mov\nsleep 30; :\n", f.path);
    // (What the test runner left open for writing is inherited too.)
    const auto writesRender = [&](const std::vector<QString>& files) {
        return std::find(files.begin(), files.end(), f.at("render.mov")) != files.end();
    };
    ASSERT_TRUE(waitUntil([&] { return writesRender(LiveSystem::openForWriting(holder.pid())); }));

    ThreadNotingHolders fake;
    // Installed for the test; a reading still under way ends before the fake goes.
    struct Installed {
        explicit Installed(platform::SleepHolders* h) { platform::SleepHolders::install(h); }
        ~Installed() {
            QThreadPool::globalInstance()->waitForDone();
            platform::SleepHolders::install(nullptr);
        }
    } installed(&fake);
    fake.set({holder.pid()});
    const SleepAssertionDetector::Sys sys = LiveSystem::sys();
    // Nothing read yet: the first poll sees no holder rather than wait for the walk.
    EXPECT_TRUE(sys.holders().empty());
    EXPECT_TRUE(sys.writing(holder.pid()).empty());
    std::vector<Holder> found;
    EXPECT_TRUE(waitUntil([&] {
        found = sys.holders();
        return !found.empty();
    }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, holder.pid());
    // The files and their sizes come from the same reading, still without a walk here.
    EXPECT_TRUE(writesRender(sys.writing(holder.pid())));
    const auto stat = sys.stat(f.at("render.mov"));
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->size, 0u);
    EXPECT_FALSE(sys.stat(f.at("elsewhere.mov")));
    EXPECT_FALSE(fake.askedOnMain);
}
