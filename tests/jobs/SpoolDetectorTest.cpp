// Hook sessions over a real spool folder: events left from long ago, sessions whose agent is
// gone without a word, and what reaches the status record (the registry's wire and its
// needs-you count) and the views (one change signal per tick).

#include "agents/AgentProcesses.h"
#include "jobs/ClaudeCodeHooks.h"
#include "jobs/CodexNotify.h"
#include "jobs/HookSpool.h"
#include "jobs/JobPolicy.h"
#include "jobs/JobRegistry.h"
#include "platform/ProcessTable.h"
#include "process/ProcInfo.h"
#include "support/ChildProcess.h"
#include "support/OwnChildrenTable.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

// Where the agent runs, as the tests set it; absent until the processes are "grouped".
struct Agents {
    std::optional<std::vector<QString>> folders;
    SpoolDetector::AgentFolders function() {
        return [this](const QString& agent) -> std::optional<std::vector<QString>> {
            if (!folders) return std::nullopt;
            return agent == "claude" ? *folders : std::vector<QString>{};
        };
    }
};

class SessionsTest : public ::testing::Test {
protected:
    SessionsTest() {
        claude->setAgentFolders(agents.function(), "/home/me");
        codex->setAgentFolders(agents.function(), "/home/me");
        registry.add(claude);
        registry.add(codex);
    }

    // One event file as the hook helper leaves it, written at `at`.
    void putFile(const QString& agent, const QJsonObject& event, const QDateTime& at) {
        const QString path =
            dir.filePath(QString("%1-%2-%3.json").arg(agent).arg(at.toSecsSinceEpoch()).arg(++n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(event).toJson(QJsonDocument::Compact));
        f.close();
        const qint64 ms = at.toMSecsSinceEpoch();
        struct timeval times[2];
        times[0] = times[1] = timeval{time_t(ms / 1000), suseconds_t((ms % 1000) * 1000)};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    }
    void put(const QString& session, const QString& cwd, const QString& event, const QDateTime& at,
             QJsonObject extra = {}) {
        extra.insert("session_id", session);
        extra.insert("cwd", cwd);
        extra.insert("hook_event_name", event);
        putFile("claude", extra, at);
    }
    void permissionPrompt(const QString& session, const QString& cwd, const QDateTime& at) {
        put(session, cwd, "UserPromptSubmit", at);
        put(session, cwd, "PermissionRequest", at.addSecs(1), {{"tool_name", "Bash"}});
        put(session, cwd, "Notification", at.addSecs(2),
            {{"notification_type", "permission_prompt"}});
    }
    std::optional<QString> stateOf(const QString& id) const {
        const auto it = registry.jobs().find(id);
        if (it == registry.jobs().end()) return std::nullopt;
        return it->second.stateWord().value_or("none");
    }
    // The states in the wire form that goes into the status record, by job id.
    std::map<QString, QString> wired() const {
        std::map<QString, QString> out;
        for (const QJsonValue& v : registry.wire())
            out[v["id"].toString()] = v["state"].toString();
        return out;
    }

    QTemporaryDir dir;
    int n = 0;
    Agents agents;
    std::shared_ptr<HookSpool> spool = std::make_shared<HookSpool>(dir.path());
    std::shared_ptr<ClaudeCodeHooks> claude = std::make_shared<ClaudeCodeHooks>(spool);
    std::shared_ptr<CodexNotify> codex = std::make_shared<CodexNotify>(spool);
    JobRegistry registry;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime y2023 = QDateTime::fromString("2023-03-01T09:00:00Z", Qt::ISODate);
};

} // namespace

TEST_F(SessionsTest, EventsFrom2023BringNoJobBackButFreshOnesShowAtOnce) {
    permissionPrompt("old", "/p/old", y2023);
    put("done", "/p/done", "Stop", y2023);
    putFile("codex", {{"type", "agent-turn-complete"}, {"thread-id", "t"}, {"cwd", "/p/old"}},
            y2023);
    // A session that started a minute ago and waits for approval, with no process seen yet.
    permissionPrompt("fresh", "/p/fresh", now.addSecs(-60));

    agents.folders = std::vector<QString>{}; // no agent runs anywhere
    registry.tick(now);
    EXPECT_EQ(wired(), (std::map<QString, QString>{{"claude:fresh", "needs-you"}}));
    EXPECT_EQ(registry.needingYou(), 1);
    EXPECT_FALSE(stateOf("claude:old"));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // The ping for the fresh prompt still goes out through the change callback.
    int pings = 0;
    registry.setOnChange([&](const std::optional<Job>& before, const Job& after) {
        if (JobPolicy::ping(before, after)) ++pings;
    });
    put("fresh", "/p/fresh", "Notification", now.addSecs(1),
        {{"notification_type", "elicitation_dialog"}});
    registry.tick(now.addSecs(5));
    EXPECT_EQ(pings, 1);
}

TEST_F(SessionsTest, InOneTickClaudeEventsSeeTheEarlierOnesAndCodexEventsDoNot) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - 60, Qt::UTC);
    put("s1", "/p/shop", "UserPromptSubmit", t);
    put("s1", "/p/other", "Stop", t.addSecs(5));
    putFile("codex", {{"type", "agent-turn-complete"}, {"thread-id", "t1"}, {"cwd", "/p/a"}}, t);
    putFile("codex", {{"type", "agent-turn-complete"}, {"thread-id", "t1"}, {"cwd", "/p/b"}},
            t.addSecs(5));
    registry.tick(now);

    // The stop acts on the job the prompt made in the same tick.
    const Job& session = registry.jobs().at("claude:s1");
    EXPECT_EQ(session.state, Job::done());
    EXPECT_EQ(session.startedAt, t);
    EXPECT_EQ(session.title, "shop");
    // Each turn of a thread not held yet makes a new job, and the later one wins.
    const Job& thread = registry.jobs().at("codex:t1");
    EXPECT_EQ(thread.startedAt, t.addSecs(5));
    EXPECT_EQ(thread.title, "b");
}

TEST_F(SessionsTest, AnOldPromptStaysWhereItsAgentStillRuns) {
    // Left open while the program was off: the agent still runs in the checkout's root, the
    // hook reported a subfolder of it.
    permissionPrompt("open", "/home/me/shop/web", y2023);
    permissionPrompt("gone", "/home/me/api", y2023);

    // The processes are not grouped yet at start: old events wait rather than being judged.
    registry.tick(now);
    EXPECT_TRUE(registry.jobs().empty());

    agents.folders = std::vector<QString>{"/home/me/shop"};
    registry.tick(now.addSecs(5));
    EXPECT_EQ(stateOf("claude:open"), "needs-you");
    EXPECT_FALSE(stateOf("claude:gone"));
    EXPECT_EQ(registry.needingYou(), 1);
}

TEST_F(SessionsTest, ASessionWhoseAgentIsGoneEndsAsDoneAfterTheGrace) {
    agents.folders = std::vector<QString>{"/p/a"};
    put("a", "/p/a", "UserPromptSubmit", now);
    put("b", "/p/b", "UserPromptSubmit", now); // never seen running
    int pings = 0;
    registry.setOnChange([&](const std::optional<Job>& before, const Job& after) {
        if (JobPolicy::ping(before, after)) ++pings;
    });
    registry.tick(now);
    EXPECT_EQ(stateOf("claude:a"), "running");
    EXPECT_EQ(stateOf("claude:b"), "running");

    // Long work with the agent alive keeps its state; a job with no agent ends after the grace.
    const qint64 grace = SpoolDetector::graceSeconds;
    registry.tick(now.addSecs(grace - 1));
    EXPECT_EQ(stateOf("claude:b"), "running");
    registry.tick(now.addSecs(grace));
    EXPECT_EQ(stateOf("claude:b"), "done");
    EXPECT_EQ(registry.jobs().at("claude:b").endedAt, now.addSecs(grace));
    registry.tick(now.addSecs(3600));
    EXPECT_EQ(stateOf("claude:a"), "running");

    // The terminal is closed: no end event, the process is gone.
    agents.folders = std::vector<QString>{};
    registry.tick(now.addSecs(3600 + grace - 1));
    EXPECT_EQ(stateOf("claude:a"), "running");
    registry.tick(now.addSecs(3600 + grace));
    EXPECT_EQ(stateOf("claude:a"), "done");
    EXPECT_EQ(registry.needingYou(), 0);
    EXPECT_EQ(pings, 0); // an agent that is done is never pinged

    // While it is unknown where agents run, nothing is ended.
    agents.folders.reset();
    put("c", "/p/c", "UserPromptSubmit", now.addSecs(4000));
    registry.tick(now.addSecs(4000));
    registry.tick(now.addSecs(9000));
    EXPECT_EQ(stateOf("claude:c"), "running");
}

TEST_F(SessionsTest, ABacklogOfTwoHundredEventsIsOneChangeForTheViews) {
    agents.folders = std::vector<QString>{"/p"};
    for (int i = 0; i < 200; ++i)
        put(QString("s%1").arg(i % 20), QString("/p/%1").arg(i % 20),
            i % 3 ? "PostToolUse" : "PermissionRequest", now.addSecs(-200 + i));
    // Every view (tray, panel tabs, window pages, issue rows) rebuilds on this signal.
    int changes = 0;
    QObject::connect(&registry, &JobRegistry::jobsChanged, [&] { ++changes; });
    registry.tick(now);
    EXPECT_EQ(registry.jobs().size(), 20u);
    EXPECT_EQ(changes, 1);

    // A tick that changes nothing tells nothing.
    registry.tick(now.addSecs(5));
    EXPECT_EQ(changes, 1);
}

namespace {

// Counts the lines that say a spool file was dropped while it lives.
struct DroppedLines {
    DroppedLines() {
        count = 0;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && text.startsWith("hook spool: dropped")) ++count;
            });
    }
    ~DroppedLines() { qInstallMessageHandler(previous); }
    static inline int count = 0;
    QtMessageHandler previous;
};

} // namespace

TEST_F(SessionsTest, OutsideTextIsBoundedBeforeAJobKeepsIt) {
    agents.folders = std::vector<QString>{"/p"};
    const QString longest = QString(HookSpool::maxIdentifierLength, u's');
    const QString deepest = "/p/" + QString(HookSpool::maxFolderLength - 3, u'd');
    const QDateTime t = now.addSecs(-30);
    // A name no real tool has is cut in the note; the session stays.
    put("tool", "/p/tool", "PermissionRequest", t, {{"tool_name", QString(300'000, u'T')}});
    // Identifiers are never cut: one character past the bound and the event is dropped.
    put(longest, "/p/a", "UserPromptSubmit", t);
    put(longest + "s", "/p/b", "UserPromptSubmit", t);
    put("deep", deepest, "UserPromptSubmit", t);
    put("deeper", deepest + "d", "UserPromptSubmit", t);
    putFile("codex", {{"type", "agent-turn-complete"}, {"thread-id", longest}, {"cwd", "/p/c"}}, t);
    putFile("codex",
            {{"type", "agent-turn-complete"}, {"thread-id", longest + "t"}, {"cwd", "/p/c"}}, t);
    putFile("codex", {{"type", "agent-turn-complete"}, {"thread-id", "t"}, {"cwd", deepest + "d"}},
            t);

    DroppedLines dropped;
    registry.tick(now);
    std::set<QString> ids;
    for (const auto& [id, job] : registry.jobs())
        ids.insert(id);
    EXPECT_EQ(ids, (std::set<QString>{"claude:tool", "claude:" + longest, "claude:deep",
                                      "codex:" + longest}));
    EXPECT_EQ(dropped.count, 4);
    EXPECT_EQ(registry.jobs().at("claude:tool").note,
              "Wants to use " + QString(HookSpool::maxFreeTextLength, u'T') + QChar(0x2026));
    EXPECT_EQ(registry.jobs().at("claude:deep").dedupeKey, "path:" + deepest);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A folder or a tool whose name holds a right-to-left override would read as another name
// ("exe.png" for "gnp.exe"): the texts the job shows and sends lose their direction controls,
// and the session is still kept alive by the folder its agent runs in, as the folder is.
TEST_F(SessionsTest, DirectionControlsNeverReachAJobsShownTexts) {
    const QString folder = QStringLiteral("/p/\u202egnp.exe");
    agents.folders = std::vector<QString>{folder};
    const QDateTime t = now.addSecs(-30);
    put("s", folder, "UserPromptSubmit", t);
    put("s", folder, "PermissionRequest", t.addSecs(1),
        {{"tool_name", QStringLiteral("Ba\u202esh")}});
    registry.tick(now);

    const Job& job = registry.jobs().at("claude:s");
    EXPECT_EQ(job.title, "gnp.exe");
    EXPECT_EQ(job.detail, "/p/gnp.exe");
    EXPECT_EQ(job.note, "Wants to use Bash");
    EXPECT_EQ(job.dedupeKey, "path:" + folder);
    const QJsonArray wire = registry.wire();
    ASSERT_EQ(wire.size(), 1);
    EXPECT_EQ(wire[0]["title"], "gnp.exe");
    EXPECT_EQ(wire[0]["detail"], "/p/gnp.exe");
    EXPECT_EQ(wire[0]["note"], "Wants to use Bash");
    const QString json = QString::fromUtf8(QJsonDocument(wire).toJson());
    EXPECT_FALSE(json.contains(QChar(0x202e))) << json.toStdString();

    registry.tick(now.addSecs(SpoolDetector::graceSeconds + 60));
    EXPECT_EQ(stateOf("claude:s"), "needs-you");
}

TEST(SpoolDetector, WhereAnAgentKeepsASessionAlive) {
    const QString home = "/home/me";
    struct Case {
        const char* session;
        const char* agentAt;
        bool alive;
    };
    const std::vector<Case> cases{
        {"/home/me/code/app", "/home/me/code/app", true},
        {"/home/me/code/app", "/home/me/code/app/web", true}, // below
        {"/home/me/code/app/", "/home/me/code/app/web/", true},
        {"/home/me/code/app", "/home/me/code", true}, // above, not the home
        {"/home/me/code/app", "/home/me", false},     // the home keeps nothing below
        {"/home/me/code/app", "/home/me/", false},
        {"/home/me/code/app", "/", false},
        {"/home/me", "/home/me", true}, // but its own folder
        {"/", "/", true},
        {"/home/me/code/app", "/home/me/code/application", false},
        {"/home/me/code/application", "/home/me/code/app", false},
        {"", "/home/me/code/app", false},
        {"/home/me/code/app", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpoolDetector::runsIn(c.session, {c.agentAt}, home), c.alive)
            << c.session << " with an agent in " << c.agentAt;
}

namespace {

// Agents as real processes in a temp home: each waits on a FIFO that nobody writes, so it has
// no child and burns no time; the test kills it. The session rule reads the process table's
// newest pass, as the sampler leaves it: a table of this program's own children, since the
// agents of whoever runs the tests may work in any folder, the temporary one included.
class LiveSessions : public ::testing::Test {
protected:
    OwnChildrenTable table;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = QFileInfo(dir.path()).canonicalFilePath();
        fifo = home + "/never";
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const char* sub : {"code/app/web", "code/other", "bin", "tools", "spool"})
            ASSERT_TRUE(QDir().mkpath(home + "/" + sub));
        spool = std::make_shared<HookSpool>(home + "/spool");
        claude = std::make_shared<ClaudeCodeHooks>(spool);
        claude->followProcesses(home, ProcInfo::ownPID());
        registry.add(claude);
        registry.setOnChange([this](const std::optional<Job>& before, const Job& after) {
            if (JobPolicy::ping(before, after)) ++pings;
        });
    }
    // A script that waits, at `path` (made executable when `shebang`).
    QString waiter(const QString& path, bool shebang) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(shebang ? "#!/bin/sh\n" : "") + "exec 3<>'" + QFile::encodeName(fifo) +
                "'\nread x <&3\n");
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // A copy of the shell under the name `node`, so that it runs a script as node would.
    QString node() {
        const QString path = home + "/tools/node";
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy("/bin/sh", path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        }
        return path;
    }
    // A permission prompt as Claude Code's hooks report it, one event a second from `at`.
    void prompt(const QString& session, const QString& folder, const QDateTime& at) {
        const std::vector<QJsonObject> events{
            {{"hook_event_name", "UserPromptSubmit"}},
            {{"hook_event_name", "PermissionRequest"}, {"tool_name", "Bash"}},
            {{"hook_event_name", "Notification"}, {"notification_type", "permission_prompt"}},
        };
        for (size_t i = 0; i < events.size(); ++i) {
            QJsonObject event = events[i];
            event.insert("session_id", session);
            event.insert("cwd", folder);
            const qint64 seconds = at.toSecsSinceEpoch() + qint64(i);
            const QString path =
                QString("%1/spool/claude-%2-%3.json").arg(home).arg(seconds).arg(++n);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(event).toJson(QJsonDocument::Compact));
            f.close();
            const struct timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
        }
    }
    std::optional<QString> stateOf(const QString& id) const {
        const auto it = registry.jobs().find(id);
        if (it == registry.jobs().end()) return std::nullopt;
        return it->second.stateWord().value_or("none");
    }
    // What the sampler's next tick leaves for every reader of the table.
    static void newPass() { ASSERT_TRUE(platform::ProcessTable::current().pass(0)); }

    QTemporaryDir dir;
    QString home, fifo;
    int n = 0;
    int pings = 0;
    std::shared_ptr<HookSpool> spool;
    std::shared_ptr<ClaudeCodeHooks> claude;
    JobRegistry registry;
};

} // namespace

class LiveSessionsOf : public LiveSessions, public ::testing::WithParamInterface<int> {};

TEST_P(LiveSessionsOf, APromptWaitsWhileItsAgentRunsAndEndsAsDoneOnceItIsGone) {
    const auto launch = [&](const QString& at) -> std::unique_ptr<ChildProcess> {
        switch (GetParam()) {
        case 0: // a script named claude
            return std::make_unique<ChildProcess>(waiter(home + "/bin/claude", true), QStringList{},
                                                  at);
        case 1: // Claude Code as npm installs ran it, under node
            QDir().mkpath(home + "/lib/node_modules/@anthropic-ai/claude-code");
            return std::make_unique<ChildProcess>(
                node(),
                QStringList{
                    waiter(home + "/lib/node_modules/@anthropic-ai/claude-code/cli.js", false)},
                at);
        default: // the same, installed in a folder whose name holds a space
            QDir().mkpath(home + "/My Tools/node_modules/@anthropic-ai/claude-code");
            return std::make_unique<ChildProcess>(
                node(),
                QStringList{waiter(home + "/My Tools/node_modules/@anthropic-ai/claude-code/cli.js",
                                   false)},
                at);
        }
    };
    const QString app = home + "/code/app";
    const QString other = home + "/code/other";
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    prompt("app", app, t0);
    prompt("other", other, t0);

    // The agent works in a subfolder of the app's session; another one sits in the home.
    auto agent = launch(app + "/web");
    auto inHome = launch(home);
    ASSERT_TRUE(agent->started() && inHome->started());
    newPass();
    registry.tick(t0.addSecs(5));
    EXPECT_EQ(stateOf("claude:app"), "needs-you");
    EXPECT_EQ(stateOf("claude:other"), "needs-you");
    EXPECT_EQ(pings, 2);

    // Long past the grace: the app's prompt still waits; the other session has no agent of
    // its own (the one in the home keeps nothing below it alive) and ends, without a ping.
    const qint64 grace = SpoolDetector::graceSeconds;
    const QDateTime t1 = t0.addSecs(5 * grace);
    registry.tick(t1);
    EXPECT_EQ(stateOf("claude:app"), "needs-you");
    EXPECT_EQ(stateOf("claude:other"), "done");
    EXPECT_EQ(registry.needingYou(), 1);

    // Killed: done once the grace has passed since it was last seen, within one more tick.
    agent->killAndReap();
    newPass();
    registry.tick(t1.addSecs(5));
    registry.tick(t1.addSecs(grace - 1));
    EXPECT_EQ(stateOf("claude:app"), "needs-you");
    registry.tick(t1.addSecs(grace + 4));
    EXPECT_EQ(stateOf("claude:app"), "done");
    EXPECT_EQ(registry.needingYou(), 0);
    EXPECT_EQ(pings, 2);
}

INSTANTIATE_TEST_SUITE_P(Launches, LiveSessionsOf, ::testing::Values(0, 1, 2),
                         [](const auto& info) {
                             return std::string(info.param == 0 ? "AScriptNamedClaude"
                                                : info.param == 1
                                                    ? "NodeRunningClaudeCodesCli"
                                                    : "NodeRunningItFromAFolderWithASpace");
                         });

TEST_F(LiveSessions, CodexUnderNodeIsFoundWhereItRuns) {
    QDir().mkpath(home + "/lib/node_modules/@openai/codex/bin");
    const QString script = waiter(home + "/lib/node_modules/@openai/codex/bin/codex.js", false);
    ChildProcess codex(node(), {script}, home + "/code/app");
    ASSERT_TRUE(codex.started());
    newPass();
    const auto pass = platform::ProcessTable::current().latest();
    ASSERT_TRUE(pass);
    EXPECT_EQ(AgentProcesses::folders(*pass, "codex", ProcInfo::ownPID()),
              std::vector<QString>{home + "/code/app"});
    EXPECT_TRUE(AgentProcesses::folders(*pass, "claude", ProcInfo::ownPID()).empty());
    codex.killAndReap();
    newPass();
    EXPECT_TRUE(AgentProcesses::folders(*platform::ProcessTable::current().latest(), "codex",
                                        ProcInfo::ownPID())
                    .empty());
}
