#include "awake/AgentWatcher.h"

#include "agents/AgentActivity.h"
#include "agents/AgentCatalog.h"
#include "agents/ClaudeSessions.h"
#include "MonitorRig.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/FakeSleepHolders.h"
#include "platform/OffMainThread.h"
#include "platform/Runtime.h"
#include "process/ProcInfo.h"
#include "support/ChildProcess.h"
#include "support/CutLineTable.h"
#include "support/OwnChildrenTable.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "workspace/GitSandbox.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <set>
#include <unistd.h>

using platform::FakeProcessTable;

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

std::shared_ptr<const platform::ProcessPass> passOf(const QString& lines) {
    return platform::FakeProcessListing::passOf(lines);
}

// A watcher over a real engine and notifier with fake power holds, a private home, fake sleep
// holders and a fake process listing (empty unless a test fills it), on the rig's clock.
struct WatcherRig {
    WatcherRig() {
        platform::SleepHolders::install(&holders);
        platform::ProcessListing::install(&listing);
        listing.set(QString());
    }
    ~WatcherRig() {
        watcher.reset();
        platform::ProcessListing::install(nullptr);
        platform::SleepHolders::install(nullptr);
        platform::ProcessTable::install(nullptr);
    }
    AgentWatcher& make() {
        watcher = std::make_unique<AgentWatcher>(*rig.engine, *rig.notifier, rig.defaults,
                                                 [this] { return rig.now; });
        QObject::connect(watcher.get(), &AgentWatcher::passApplied, [this] { ++applied; });
        return *watcher;
    }
    // Runs `start` (a pass by default) and waits for the pass it started to be applied.
    bool pass(const std::function<void()>& start = {}) {
        const int before = applied;
        if (start)
            start();
        else
            watcher->tickNow();
        return waitUntil([&] { return applied > before; });
    }
    // A process of the person's own, for the fake holder list to name.
    void userProcess(int32_t pid, const QString& path) {
        platform::ProcessTable::install(&table);
        FakeProcessTable::Process p;
        p.identity.ppid = 1;
        p.identity.uid = ::getuid();
        p.path = path;
        table.put(pid, p);
    }
    // A Claude Code transcript whose session works in `folder`, written `secondsAgo` before
    // the rig's time.
    QString claudeTranscript(const QString& project, const QString& folder, int secondsAgo) {
        const QString path = home.write(".claude/projects/" + project + "/s.jsonl",
                                        R"({"type":"user","cwd":")" + folder.toUtf8() + "\"}\n");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(rig.now.addSecs(-secondsAgo).toLocalTime(),
                                  QFileDevice::FileModificationTime));
        return path;
    }

    MonitorRig rig;
    TempHome home;
    platform::FakeSleepHolders holders;
    platform::FakeProcessListing listing;
    FakeProcessTable table;
    std::unique_ptr<AgentWatcher> watcher;
    int applied = 0;
};

struct InertGuard {
    InertGuard() { Runtime::inert = true; }
    ~InertGuard() { Runtime::inert = false; }
};

} // namespace

TEST(AgentWatcher, SessionNamesNameProjectAndWorktree) {
    WatcherRig w;
    w.rig.now = QDateTime::currentDateTimeUtc();
    GitSandbox git;
    const QString app = git.init("app");
    GitSandbox::write(app + "/README", "x");
    GitSandbox::commitAll(app, "first");
    QStringList folders{app};
    for (const QString name : {"feature-x-3f9a2b1c", "fix-decade", "fix-1234567", "fix-12345"}) {
        GitSandbox::git(app, {"worktree", "add", "-q", "-b", name, git.at(name)});
        folders << git.at(name);
    }
    const QString plain = w.home.file("scratch/notes");
    QDir().mkpath(plain);
    folders << plain;
    for (const QString& f : folders)
        w.claudeTranscript(ClaudeSessions::projectFolderName(f), f, 30);
    w.claudeTranscript("-elsewhere-same-app", app, 5);          // the same session seen twice
    w.claudeTranscript("-Users-o-code-site", "", 5);            // no folder: named by its hint
    w.claudeTranscript("-Users-o-code-old", app + "/old", 121); // not recent
    // A Codex session without a working folder.
    const QDate today = QDate::currentDate();
    w.home.write(QString::asprintf(".codex/sessions/%04d/%02d/%02d/rollout.jsonl", today.year(),
                                   today.month(), today.day()),
                 "{}\n");

    const QStringList names = AgentWatcher::activeSessionNames(w.rig.now);
    const std::set<QString> expected = {
        "claude" + kDot + "app",
        "claude" + kDot + "app/feature-x",
        "claude" + kDot + "app/fix-decade",
        "claude" + kDot + "app/fix",
        "claude" + kDot + "app/fix-12345",
        "claude" + kDot + "notes",
        "claude" + kDot + "site",
        QStringLiteral("codex"),
    };
    EXPECT_EQ(std::set<QString>(names.begin(), names.end()), expected);
    EXPECT_EQ(names.size(), qsizetype(expected.size()));   // each once
    EXPECT_EQ(names.constLast(), QStringLiteral("codex")); // catalogue order
    EXPECT_TRUE(AgentWatcher::activeSessionNames(w.rig.now.addSecs(600)).isEmpty());
}

TEST(AgentWatcher, OnePassFindsSessionsHoldersPickedAndPatterns) {
    WatcherRig w;
    w.rig.now = QDateTime::currentDateTimeUtc();
    GitSandbox git;
    const QString app = git.init("app");
    w.claudeTranscript(ClaudeSessions::projectFolderName(app), app, 10);
    w.userProcess(501, "/home/o/.local/bin/claude"); // "claude": already there as claude · app
    w.userProcess(502, "/home/o/bin/Claude");        // another case: its own name
    w.userProcess(503, "/opt/Render.app/Contents/MacOS/render");
    w.userProcess(504, "/home/o/bin/clau"); // a shorter name is not the agent part of another
    w.holders.set({501, 502, 503, 504});
    const QString own = QString::number(ProcInfo::ownPID());
    w.listing.set(own + " /opt/tolvenor/tolvenor tolvenor gemini-cli\n" +
                  "601 /opt/Xcode.app/Contents/MacOS/Xcode /opt/Xcode.app/Contents/MacOS/Xcode\n"
                  "602 /usr/bin/python3 python3 /home/o/.local/bin/aider --yes\n"
                  "603 /usr/bin/node node render.js\n");
    w.rig.defaults.set("watchPicked", QStringList{"Xcode", "Render"});

    AgentWatcher& watcher = w.make();
    ASSERT_TRUE(w.pass());
    const QStringList expected = {
        "claude" + kDot + "app", "Claude", "Render", "clau", "xcode", "aider"};
    EXPECT_EQ(watcher.matches(), expected);
    EXPECT_TRUE(w.rig.engine->agentHold());
    EXPECT_EQ(w.rig.power.systemHolds(), 1);
    EXPECT_EQ(watcher.sessionStart(), w.rig.now);
}

TEST(AgentWatcher, ScanOfAListing) {
    const int32_t own = 4242;
    const QString listing = QStringLiteral(
        "  4242 /opt/tolvenor/tolvenor tolvenor --watch codex my-bot\n"
        "10 /usr/bin/python3 python3 -m CODEX.cli\n"
        "11 /opt/Xcode.app/Contents/MacOS/Xcode /opt/Xcode.app/Contents/MacOS/Xcode -psn\n"
        "12 /opt/Visual\\040Studio\\040Code.app/code /opt/Visual Studio Code.app/code --x\n"
        "13 /usr/bin/node node /home/o/bin/my-bot serve\n"
        "14 /opt/Xcode.app/Contents/MacOS/Xcode again\n"
        "not a process line\n");
    const QStringList patterns = {" Codex ", "",           "   ",     "bin/my-bot",
                                  "codex",   "gemini-cli", "tolvenor"};
    const std::set<QString> picked = {"xcode", "visual studio code", "node", "safari"};

    EXPECT_EQ(AgentWatcher::scan(passOf(listing), patterns, picked, own),
              (QStringList{"xcode", "visual studio code", "node", "codex", "my-bot"}));
    EXPECT_EQ(AgentWatcher::scan(passOf(listing), patterns, {}, own),
              (QStringList{"codex", "my-bot"}));
    // No listing, or an empty one: nothing from processes.
    EXPECT_TRUE(AgentWatcher::scan(nullptr, patterns, picked, own).isEmpty());
    EXPECT_TRUE(AgentWatcher::scan(passOf(QString()), patterns, picked, own).isEmpty());
    // Blank patterns match nothing, not every process.
    EXPECT_TRUE(AgentWatcher::scan(passOf(listing), {"", " ", "\t"}, {}, own).isEmpty());
}

TEST(AgentWatcher, AgentsFoundByHowTheyRunThoughNoPatternIsInTheirLine) {
    // A node that retitled itself "claude", and a script named claude run by a shell: no
    // catalogue fragment appears in either line.
    const QString listing = QStringLiteral("20 /usr/bin/node claude\n"
                                           "21 /usr/bin/dash /bin/sh /srv/ai/claude --resume\n"
                                           "22 /usr/bin/node node server.js\n");
    EXPECT_EQ(AgentWatcher::scan(passOf(listing), AgentWatcher::defaultPatterns(), {}, 1),
              QStringList{"claude"});
    // Once the person has taken Claude's patterns out of the list, it no longer counts.
    EXPECT_TRUE(AgentWatcher::scan(passOf(listing), {"codex", "aider"}, {}, 1).isEmpty());
}

TEST(AgentWatcher, AProcessIsReadOnceWhileTheTableKnowsItsProgramUnchanged) {
    auto reading = [](int32_t pid, uint64_t stamp, const QString& command) {
        platform::ProcessReading r;
        r.pid = pid;
        r.path = QStringLiteral("/usr/bin/python3");
        r.command = command;
        // Stamps far above the real table's, which the recogniser also keeps answers by.
        r.programStamp = stamp ? (uint64_t(1) << 62) + stamp : 0;
        return r;
    };
    const QStringList patterns = {"aider"};
    auto memo = AgentWatcher::makeScanMemo();
    auto scan = [&](std::vector<platform::ProcessReading> readings, const QStringList& p,
                    AgentWatcher::ScanMemo* m) {
        return AgentWatcher::scan(platform::ProcessPass::of(std::move(readings)), p, {}, 1, m);
    };
    EXPECT_EQ(scan({reading(10, 5, "python3 aider")}, patterns, memo.get()), QStringList{"aider"});
    // The same stamp: what the first pass found of pid 10 stands, whatever this reading says.
    EXPECT_EQ(scan({reading(10, 5, "python3 x")}, patterns, memo.get()), QStringList{"aider"});
    // A new program under the pid, or a pid the table cannot stamp, is read again.
    EXPECT_TRUE(scan({reading(10, 6, "python3 x")}, patterns, memo.get()).isEmpty());
    EXPECT_EQ(scan({reading(10, 0, "python3 aider")}, patterns, memo.get()), QStringList{"aider"});
    EXPECT_TRUE(scan({reading(10, 0, "python3 x")}, patterns, memo.get()).isEmpty());
    // Other patterns: every process is read again.
    EXPECT_EQ(scan({reading(10, 6, "python3 x")}, {"x"}, memo.get()), QStringList{"x"});
}

TEST(AgentWatcher, APatternPastTheKeptStartOfALongCommandLineIsFound) {
    // A main class after a long class path: far past what the table keeps of the line.
    OwnChildrenTable table;
    ChildProcess child("/bin/sh", {"-c", "sleep 300", "-cp", QString(5000, u'x'), "ZqMainClass"});
    ASSERT_TRUE(child.started());
    for (int i = 0; i < 200 && stateOf(child.pid()) != 'S'; ++i)
        ::usleep(25'000);
    const auto pass = table.pass(0);
    ASSERT_TRUE(pass && pass->find(child.pid()));
    ASSERT_TRUE(pass->find(child.pid())->commandCut);
    EXPECT_EQ(AgentWatcher::scan(pass, {"ZqMainClass", "bin/sh"}, {}, 1),
              (QStringList{"zqmainclass", "sh"}));
}

TEST(AgentWatcher, ACutLineIsReadWholeOncePerProgramReadingAndPatterns) {
    CutLineTable lines;
    const auto java = [&] {
        lines.put(40, "/usr/bin/java", QStringLiteral("java -cp /a.jar \u2026"),
                  "java -cp /a.jar:/b.jar com.example.ZqMainClass");
    };
    java();
    auto memo = AgentWatcher::makeScanMemo();
    const auto scan = [&](const QStringList& patterns) {
        return AgentWatcher::scan(lines.pass(), patterns, {}, 1, memo.get());
    };
    EXPECT_EQ(scan({"zqmainclass"}), QStringList{"zqmainclass"});
    EXPECT_EQ(scan({"zqmainclass"}), QStringList{"zqmainclass"});
    EXPECT_EQ(lines.table.wholeReads(), 1);
    // Other patterns, or another program under the pid: read again.
    EXPECT_EQ(scan({"b.jar"}), QStringList{"jar"});
    EXPECT_EQ(lines.table.wholeReads(), 2);
    java();
    EXPECT_EQ(scan({"b.jar"}), QStringList{"jar"});
    EXPECT_EQ(lines.table.wholeReads(), 3);
}

TEST(AgentWatcher, WithoutAListingSessionsAndHoldersStillCount) {
    WatcherRig w;
    w.listing.set(std::nullopt);
    w.userProcess(503, "/opt/Render.app/Contents/MacOS/render");
    w.holders.set({503});
    AgentWatcher& watcher = w.make();
    ASSERT_TRUE(w.pass());
    EXPECT_EQ(watcher.matches(), QStringList{"Render"});
    EXPECT_TRUE(w.rig.engine->agentHold());
}

TEST(AgentWatcher, RealChildHoldsThenGraceThenOneFinishedPing) {
    WatcherRig w;
    platform::ProcessListing::install(nullptr); // the real listing from /proc
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bot = dir.path() + "/tolvenor-watch-bot";
    ASSERT_TRUE(QFile::copy("/bin/sleep", bot));
    ChildProcess child(bot, {"60"});
    ASSERT_TRUE(child.started());
    // The listing shares the newest pass over the table, which an earlier test may have taken
    // before this child existed: read one that holds it, as the sampler's next tick would.
    ASSERT_TRUE(platform::ProcessTable::current().pass(0));

    AgentWatcher& watcher = w.make();
    watcher.setPatterns({"tolvenor-watch-bot"}); // nothing else on this machine can match
    const QDateTime t0 = w.rig.now;
    ASSERT_TRUE(w.pass());
    EXPECT_EQ(watcher.matches(), QStringList{"tolvenor-watch-bot"});
    EXPECT_TRUE(w.rig.engine->agentHold());
    EXPECT_EQ(w.rig.power.systemHolds(), 1);
    EXPECT_EQ(watcher.sessionStart(), t0);

    child.killAndReap();
    // The watcher shares the sampler's pass over the table; read a new one, as the sampler's
    // next tick would, so the watcher sees the child gone.
    platform::ProcessTable::current().pass(0);
    for (int seconds : {10, 179}) {
        w.rig.now = t0.addSecs(seconds);
        ASSERT_TRUE(w.pass());
        EXPECT_TRUE(w.rig.engine->agentHold());
        EXPECT_EQ(watcher.graceDeadline(), t0.addSecs(180)); // from the last sighting
        EXPECT_EQ(watcher.matches(), QStringList{"tolvenor-watch-bot"});
    }
    EXPECT_TRUE(w.rig.sent.empty());

    w.rig.now = t0.addSecs(180);
    ASSERT_TRUE(w.pass());
    EXPECT_FALSE(w.rig.engine->agentHold());
    EXPECT_EQ(w.rig.power.systemHolds(), 0);
    EXPECT_TRUE(watcher.matches().isEmpty());
    EXPECT_FALSE(watcher.graceDeadline());
    ASSERT_EQ(w.rig.sent.size(), 1u);
    EXPECT_EQ(w.rig.sent[0].title, "tolvenor-watch-bot finished - 1m");
    EXPECT_EQ(w.rig.sent[0].body, "This computer can sleep again.");
    EXPECT_EQ(w.rig.sent[0].kind, "finished");

    w.rig.now = t0.addSecs(400);
    ASSERT_TRUE(w.pass());
    EXPECT_EQ(w.rig.sent.size(), 1u);
}

TEST(AgentWatcher, SessionPeaksAndLengthInThePing) {
    WatcherRig w;
    w.userProcess(503, "/opt/Render.app/Contents/MacOS/render");
    w.holders.set({503});
    AgentWatcher& watcher = w.make();
    std::vector<AgentWatcher::PeakSample> samples = {
        {8.0, 60.0}, {12.5, std::nullopt}, {10.0, 71.4}};
    size_t next = 0;
    watcher.peakSampler = [&] { return samples[std::min(next++, samples.size() - 1)]; };

    const QDateTime t0 = w.rig.now;
    ASSERT_TRUE(w.pass());
    w.holders.set({});
    w.rig.now = t0.addSecs(60);
    ASSERT_TRUE(w.pass()); // grace
    EXPECT_EQ(watcher.graceDeadline(), t0.addSecs(180));
    w.holders.set({503});
    for (int s : {100, 190}) { // found again within the grace: the same session goes on
        w.rig.now = t0.addSecs(s);
        ASSERT_TRUE(w.pass());
        EXPECT_FALSE(watcher.graceDeadline());
        EXPECT_EQ(watcher.sessionStart(), t0);
    }
    w.holders.set({});
    w.rig.now = t0.addSecs(190 + 180);
    ASSERT_TRUE(w.pass());
    ASSERT_EQ(w.rig.sent.size(), 1u);
    EXPECT_EQ(w.rig.sent[0].title, "Render finished - 3m"); // 190 s from first to last sighting
    EXPECT_EQ(w.rig.sent[0].body, "This computer can sleep again." + kDot + "RAM peak 12.5 GB" +
                                      kDot + "peak 71\u00B0");
    EXPECT_EQ(next, 3u); // sampled only on passes that found something

    // The next session starts its peaks afresh; a sampler that gives 0 shows none.
    watcher.peakSampler = [] { return AgentWatcher::PeakSample{0, std::nullopt}; };
    const QDateTime t1 = w.rig.now.addSecs(3600);
    w.rig.now = t1;
    w.holders.set({503});
    ASSERT_TRUE(w.pass());
    EXPECT_EQ(watcher.sessionStart(), t1);
    w.holders.set({});
    w.rig.now = t1.addSecs(180);
    ASSERT_TRUE(w.pass());
    ASSERT_EQ(w.rig.sent.size(), 2u);
    EXPECT_EQ(w.rig.sent[1].body, "This computer can sleep again.");
}

TEST(AgentWatcher, HookCoveredAgentsEndWithoutAPing) {
    for (const bool hooked : {true, false}) {
        SCOPED_TRACE(hooked ? "hooked" : "not hooked");
        WatcherRig w;
        w.rig.now = QDateTime::currentDateTimeUtc();
        w.home.write(".claude/settings.json", "{}\n");
        if (hooked) {
            ASSERT_TRUE(AgentHooks::live().install(w.rig.now));
        }
        const QString folder = w.home.file("proj");
        QDir().mkpath(folder);
        w.claudeTranscript(ClaudeSessions::projectFolderName(folder), folder, 10);

        AgentWatcher& watcher = w.make();
        ASSERT_TRUE(w.pass());
        EXPECT_EQ(watcher.matches(), QStringList{"claude" + kDot + "proj"});
        w.rig.now = w.rig.now.addSecs(180); // the transcript is old now
        ASSERT_TRUE(w.pass());
        EXPECT_FALSE(w.rig.engine->agentHold());
        EXPECT_EQ(w.rig.sent.size(), hooked ? 0u : 1u);
    }
}

TEST(AgentWatcher, TheEndOfASessionReadsTheHookStatesOffTheMainThread) {
    const AgentHooks::Status hooked{{"claude", AgentHooks::Installed{}}};
    const AgentHooks::Status unhooked{{"claude", AgentHooks::NotInstalled{}}};
    // A Claude Code session that ends, with the hook states read by `read`; the pass that ends
    // it is started, not waited for.
    const auto endSession = [](WatcherRig& w, const std::function<AgentHooks::Status()>& read) {
        const QString folder = w.home.file("proj");
        QDir().mkpath(folder);
        w.claudeTranscript(ClaudeSessions::projectFolderName(folder), folder, 10);
        w.watcher->hookStatus = read;
        EXPECT_TRUE(w.pass());
        EXPECT_TRUE(w.rig.engine->agentHold());
        w.rig.now = w.rig.now.addSecs(180); // the transcript is old now
        w.watcher->tickNow();
    };

    {
        SCOPED_TRACE("read on the pool, the ping sent on the main thread");
        WatcherRig w;
        w.rig.now = QDateTime::currentDateTimeUtc();
        w.make();
        std::atomic<bool> onMain{true};
        endSession(w, [&] {
            onMain = OffMainThread::onMainThread();
            return unhooked;
        });
        const int before = w.applied;
        ASSERT_TRUE(waitUntil([&] { return w.applied > before; }));
        EXPECT_FALSE(onMain);
        EXPECT_FALSE(w.rig.engine->agentHold());
        EXPECT_EQ(w.rig.sent.size(), 1u);
    }
    {
        SCOPED_TRACE("a watcher gone before the reading is back: nothing uses it");
        WatcherRig w;
        w.rig.now = QDateTime::currentDateTimeUtc();
        w.make();
        QSemaphore started, gate;
        endSession(w, [&] {
            started.release();
            gate.acquire();
            return unhooked;
        });
        ASSERT_TRUE(waitUntil([&] { return started.tryAcquire(); }));
        EXPECT_FALSE(w.rig.engine->agentHold()); // let go at once all the same
        w.watcher.reset();
        gate.release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.rig.sent.empty());
    }
    {
        SCOPED_TRACE("a reading back after a newer one: the newer decides");
        WatcherRig w;
        w.rig.now = QDateTime::currentDateTimeUtc();
        w.make();
        QSemaphore started, gate;
        std::atomic<int> calls{0};
        const auto read = [&] {
            if (calls++ == 0) { // the first session's reading, slow and from before the install
                started.release();
                gate.acquire();
                return unhooked;
            }
            return hooked;
        };
        endSession(w, read);
        ASSERT_TRUE(waitUntil([&] { return started.tryAcquire(); }));
        const int before = w.applied;
        // The next session ends while the first one's reading is still out, and is read hooked.
        w.rig.now = w.rig.now.addSecs(60);
        endSession(w, read);
        ASSERT_TRUE(waitUntil([&] { return w.applied > before + 1; }));
        EXPECT_TRUE(w.rig.sent.empty());
        gate.release();
        ASSERT_TRUE(waitUntil([&] { return w.applied > before + 2; }));
        EXPECT_TRUE(w.rig.sent.empty()) << "a stale reading decided";
    }
}

TEST(AgentWatcher, SnoozeAndSwitchingOffReleaseWithoutAPing) {
    WatcherRig w;
    w.userProcess(503, "/opt/Render.app/Contents/MacOS/render");
    w.holders.set({503});
    AgentWatcher& watcher = w.make();
    const QDateTime t0 = w.rig.now;
    ASSERT_TRUE(w.pass());
    ASSERT_TRUE(w.rig.engine->agentHold());

    // Off: the setter's own pass lets go at once; saved.
    ASSERT_TRUE(w.pass([&] { watcher.setEnabled(false); }));
    EXPECT_FALSE(w.rig.engine->agentHold());
    EXPECT_TRUE(watcher.matches().isEmpty());
    EXPECT_EQ(w.rig.defaults.boolValue("watchEnabled"), false);
    w.rig.now = t0.addSecs(600);
    ASSERT_TRUE(w.pass());
    EXPECT_FALSE(w.rig.engine->agentHold());

    // On again with the work still running: a new session.
    ASSERT_TRUE(w.pass([&] { watcher.setEnabled(true); }));
    EXPECT_TRUE(w.rig.engine->agentHold());
    EXPECT_EQ(watcher.sessionStart(), t0.addSecs(600));

    // Snoozed for 45 minutes: let go at once and ignored until then.
    const QDateTime until = w.rig.now.addSecs(2700);
    watcher.setSnoozeUntil(until);
    ASSERT_TRUE(w.pass());
    EXPECT_FALSE(w.rig.engine->agentHold());
    EXPECT_TRUE(watcher.matches().isEmpty());
    EXPECT_FALSE(watcher.graceDeadline());
    w.rig.now = until.addSecs(-1);
    ASSERT_TRUE(w.pass());
    EXPECT_FALSE(w.rig.engine->agentHold());
    EXPECT_EQ(watcher.snoozeUntil(), until);

    w.rig.now = until;
    ASSERT_TRUE(w.pass());
    EXPECT_FALSE(watcher.snoozeUntil());
    EXPECT_TRUE(w.rig.engine->agentHold());
    EXPECT_EQ(watcher.sessionStart(), until);
    EXPECT_TRUE(w.rig.sent.empty());
}

TEST(AgentWatcher, SettingsReadMergedAndSaved) {
    {
        WatcherRig w;
        w.rig.defaults.set("watchPatterns", QStringList{"my-bot"});
        w.rig.defaults.set("watchEnabled", QStringLiteral("no")); // not a Boolean: default
        w.rig.defaults.set("watchPicked", 7);
        AgentWatcher& watcher = w.make();
        EXPECT_EQ(watcher.patterns(), QStringList{"my-bot"} + AgentCatalog::defaultPatterns());
        EXPECT_TRUE(watcher.enabled());
        EXPECT_TRUE(watcher.pickedProcesses().isEmpty());
        EXPECT_EQ(w.rig.defaults.stringList("watchPatterns"), QStringList{"my-bot"}); // not written
    }
    {
        WatcherRig w;
        QStringList stored = AgentCatalog::defaultPatterns();
        std::reverse(stored.begin(), stored.end());
        stored.insert(3, "my-bot");
        w.rig.defaults.set("watchPatterns", stored);
        w.rig.defaults.set("watchEnabled", false);
        w.rig.defaults.set("watchPicked", QStringList{"Xcode"});
        AgentWatcher& watcher = w.make();
        EXPECT_EQ(watcher.patterns(), stored);
        EXPECT_FALSE(watcher.enabled());
        EXPECT_EQ(watcher.pickedProcesses(), QStringList{"Xcode"});
        EXPECT_EQ(w.holders.queries(), 0); // creating it starts nothing

        int changes = 0;
        QObject::connect(&watcher, &AgentWatcher::pickedProcessesChanged, [&] { ++changes; });
        QObject::connect(&watcher, &AgentWatcher::patternsChanged, [&] { ++changes; });
        w.rig.defaults.remove("watchPicked");
        // An equal value: no change announced, but saved and a pass all the same.
        ASSERT_TRUE(w.pass([&] { watcher.setPickedProcesses({"Xcode"}); }));
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(w.rig.defaults.stringList("watchPicked"), QStringList{"Xcode"});
        // Patterns are saved as given and start no pass.
        const int queries = w.holders.queries();
        watcher.setPatterns({"only-this"});
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(w.rig.defaults.stringList("watchPatterns"), QStringList{"only-this"});
        QCoreApplication::processEvents();
        EXPECT_EQ(w.holders.queries(), queries);
    }
}

TEST(AgentWatcher, InertDoesNothingAndKeepsFixtures) {
    WatcherRig w;
    w.userProcess(503, "/opt/Render.app/Contents/MacOS/render");
    w.holders.set({503});
    AgentWatcher& watcher = w.make();
    InertGuard inert;
    watcher.setMatches({"claude" + kDot + "app"});
    watcher.start();
    watcher.tickNow();
    watcher.setEnabled(false);
    QThreadPool::globalInstance()->waitForDone(2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.holders.queries(), 0);
    EXPECT_EQ(w.applied, 0);
    EXPECT_EQ(watcher.matches(), QStringList{"claude" + kDot + "app"});
}

TEST(AgentWatcher, OverlappingPassesEachApply) {
    WatcherRig w;
    w.userProcess(503, "/opt/Render.app/Contents/MacOS/render");
    w.holders.set({503});
    AgentWatcher& watcher = w.make();
    watcher.tickNow();
    watcher.tickNow();
    watcher.tickNow();
    ASSERT_TRUE(waitUntil([&] { return w.applied == 3; }));
    EXPECT_EQ(w.holders.queries(), 3);
    EXPECT_EQ(watcher.matches(), QStringList{"Render"});
    EXPECT_TRUE(w.rig.engine->agentHold());
    EXPECT_EQ(w.rig.power.systemHolds(), 1);
}

TEST(AgentWatcher, WatcherGoneBeforeItsPassEnds) {
    WatcherRig w;
    w.make().tickNow();
    w.watcher.reset();
    QThreadPool::globalInstance()->waitForDone(2000);
    QCoreApplication::processEvents(); // the result finds no watcher and is dropped
    EXPECT_EQ(w.applied, 0);
}

TEST(AgentWatcher, MinutesSinceActive) {
    WatcherRig w;
    w.rig.now = QDateTime::currentDateTimeUtc();
    const QString folder = w.home.file("proj");
    w.claudeTranscript(ClaudeSessions::projectFolderName(folder), folder, 185);
    EXPECT_EQ(AgentActivity::minutesSinceActive(folder, w.rig.now), 3);

    const QString quiet = w.home.file("quiet");
    EXPECT_FALSE(AgentActivity::minutesSinceActive(quiet, w.rig.now));
    AgentActivity::shared().record(quiet, w.rig.now.addSecs(-59));
    EXPECT_EQ(AgentActivity::minutesSinceActive(quiet, w.rig.now), 0);
    AgentActivity::shared().record(quiet, w.rig.now.addSecs(90)); // ahead of now
    EXPECT_EQ(AgentActivity::minutesSinceActive(quiet, w.rig.now), 0);
    AgentActivity::shared().keep({});
}

TEST(AgentWatcher, RunningProcessNamesForThePicker) {
    WatcherRig w;
    const std::vector<std::pair<int32_t, const char*>> procs = {
        {1, "/sbin/init"},
        {2, "/System/Library/thing"},
        {3, "/usr/libexec/helper"},
        {4, "/usr/sbin/sshd"},
        {5, "/opt/Zed.app/Contents/MacOS/zed"},
        {6, "/usr/bin/node"},
        {7, "/home/o/node"},
        {9, "/opt/apple"},
    };
    for (const auto& [pid, path] : procs)
        w.userProcess(pid, path);
    w.userProcess(ProcInfo::ownPID(), "/opt/tolvenor/tolvenor");
    FakeProcessTable::Process noPath;
    w.table.put(8, noPath);
    EXPECT_EQ(AgentWatcher::runningProcessNames(), (QStringList{"apple", "node", "sshd", "Zed"}));

    w.table.clear();
    EXPECT_TRUE(AgentWatcher::runningProcessNames().isEmpty());
}

TEST(AgentWatcher, PickerOffersOnlyProgramsThatRunFromAFileOfTheirOwn) {
    struct Case {
        std::optional<QString> executable;
        bool pickable;
    } cases[] = {
        {"/usr/bin/node", true},
        {"/opt/Zed.app/Contents/MacOS/zed", true},
        // Replaced on disk while it runs (an upgrade, an agent's own update): still the program.
        {"/home/o/.local/share/claude/versions/1.0.5 (deleted)", true},
        {"/home/o/bin/memfd-tool", true},
        // Run from an anonymous memory file, as the kernel names it, with its mark or without.
        {"/memfd:sealed-3f2a9c (deleted)", false},
        {"/memfd:sealed-3f2a9c", false},
        {"/memfd: (deleted)", false},
        {"/dev/shm/runner-81 (deleted)", false},
        {"/dev/shm/runner-81", false},
        {"anon_inode:[memfd]", false},
        {"memfd:sealed", false},
        {"/", false},
        {" (deleted)", false},
        {"", false},
        {std::nullopt, false}, // a kernel thread, or a link the table could not read
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentWatcher::isPickable(c.executable), c.pickable)
            << c.executable.value_or("<none>").toStdString();
}

TEST(AgentWatcher, PickerNamesLeaveOutKernelThreadsAndWhatNoOneRuns) {
    using platform::FakeProcessTable;
    struct Table {
        FakeProcessTable fake;
        Table() { platform::ProcessTable::install(&fake); }
        ~Table() { platform::ProcessTable::install(nullptr); }
        void put(int32_t pid, std::optional<QString> path, int32_t ppid = 1,
                 const QString& shortName = "p") {
            FakeProcessTable::Process p;
            p.identity.ppid = ppid;
            p.identity.uid = ::getuid();
            p.identity.shortName = shortName;
            p.path = std::move(path);
            fake.put(pid, p);
        }
    } table;
    table.put(1, "/sbin/init", 0, "systemd");
    table.put(2, std::nullopt, 0, "kthreadd");
    table.put(3, std::nullopt, 2, "rcu_gp");
    // A child of the kernel's thread maker with a path read for it: a kernel thread all the same.
    table.put(4, "/usr/local/bin/kworker-ish", 2, "kworker/0:1");
    table.put(10, "/usr/bin/node");
    // The one replaced by an update and the new one: one name.
    table.put(11, "/home/o/.local/bin/claude (deleted)");
    table.put(12, "/home/o/.local/bin/claude");
    table.put(13, "/memfd:sealed-3f2a9c");
    table.put(14, "/dev/shm/runner-81");
    table.put(15, "/opt/Zed.app/Contents/MacOS/zed");
    table.put(16, "/usr/libexec/helper");
    table.put(ProcInfo::ownPID(), "/opt/tolvenor/tolvenor");
    EXPECT_EQ(AgentWatcher::runningProcessNames(), (QStringList{"claude", "node", "Zed"}));

    // In a container pid 2 is an ordinary program: its children are programs too.
    table.put(2, "/usr/bin/bash", 1, "bash");
    EXPECT_EQ(AgentWatcher::runningProcessNames(),
              (QStringList{"bash", "claude", "kworker-ish", "node", "Zed"}));

    table.fake.clear();
    EXPECT_TRUE(AgentWatcher::runningProcessNames().isEmpty());
}

TEST(AgentWatcher, HookCoverSelfTestPasses) {
    EXPECT_TRUE(AgentWatcher::selfTestHookCover());
    EXPECT_TRUE(
        AgentWatcher::hookCovered({"codex" + kDot + "api"}, {{"claude", AgentHooks::Absent{}},
                                                             {"codex", AgentHooks::Installed{}}}));
    EXPECT_FALSE(AgentWatcher::hookCovered(
        {"claudette"}, {{"claude", AgentHooks::Installed{}}, {"codex", AgentHooks::Installed{}}}));
}
