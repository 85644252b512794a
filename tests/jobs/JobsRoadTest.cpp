// The whole road in a private home: the installed hook helper drops events into the spool,
// the registry's ticks turn them into jobs, the policy words the ping and the notifier sends it.

#include "awake/Notifier.h"
#include "jobs/AgentHooks.h"
#include "jobs/ClaudeCodeHooks.h"
#include "jobs/CodexNotify.h"
#include "jobs/HookSpool.h"
#include "jobs/JobPolicy.h"
#include "jobs/JobRegistry.h"
#include "platform/fake/FakeLocalNotifications.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <sys/time.h>

namespace {

// One call to the notifier's cloud-event sink: its title, body and kind.
struct Sent {
    QString title, body, kind;
};

// A notification service of the test's own while it lives.
struct FakeNotifications {
    // Installed on construction and removed on destruction, so the fake is removed even when a
    // failed ASSERT leaves the test early.
    FakeNotifications() { platform::LocalNotifications::install(&local); }
    ~FakeNotifications() { platform::LocalNotifications::install(nullptr); }
    platform::FakeLocalNotifications local;
};

// Runs a command line the way an agent does (through sh -c), with only HOME and PATH set.
bool runHook(const QString& home, const QString& command, const QByteArray& input) {
    QProcess p;
    // The environment starts empty, so nothing from the test's own environment reaches the hook;
    // HOME points it at the temporary home and its spool.
    QProcessEnvironment env;
    env.insert("HOME", home);
    env.insert("PATH", "/usr/bin:/bin");
    p.setProcessEnvironment(env);
    p.start("/bin/sh", {"-c", command});
    // Gives up after 5 s to start or 10 s to finish, and success needs exit code 0.
    if (!p.waitForStarted(5000)) return false;
    p.write(input);
    // Closing stdin gives the hook end of input right after the event JSON.
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(10000) && p.exitCode() == 0;
    // Keep events apart in time, so their order does not rest on a shared modification time.
    QThread::msleep(20);
    return ok;
}

// The command that Claude Code would run for `event`, read back from the installed settings.
QString installedClaudeCommand(const AgentHooks& hooks, const QString& event) {
    // Settings hold hooks, then the event name, then groups that each carry their own hooks array.
    // The first command containing AgentHooks::marker is returned, or an empty string when the
    // file can't be read or nothing matches.
    QFile file(hooks.settingsFile("claude"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray groups = settings["hooks"].toObject()[event].toArray();
    for (const QJsonValue& group : groups)
        for (const QJsonValue& hook : group.toObject()["hooks"].toArray())
            if (hook.toObject()["command"].toString().contains(AgentHooks::marker))
                return hook.toObject()["command"].toString();
    return {};
}

QByteArray claudeEvent(const QString& cwd, const QString& name, QJsonObject extra = {}) {
    // Session s1 makes the job id claude:s1. extra is a copy, so these inserts never change the
    // caller's object, and an extra key with one of these names is overwritten.
    extra.insert("session_id", "s1");
    extra.insert("cwd", cwd);
    extra.insert("hook_event_name", name);
    extra.insert("transcript_path", "/dev/null");
    // One compact JSON line ended by a newline, which runHook writes to the hook's stdin.
    return QJsonDocument(extra).toJson(QJsonDocument::Compact) + "\n";
}

} // namespace

TEST(JobsRoad, HookEventsBecomeAJobAndOneStalledPing) {
    TempHome home;
    QDir().mkpath(home.file(".claude"));
    QDir().mkpath(home.file(".codex"));
    QDir().mkpath(home.file("code/storefront"));
    const AgentHooks hooks = AgentHooks::live();
    // The result converts to true on success and carries error text otherwise.
    const auto installed = hooks.install(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(installed) << installed.error.toStdString();

    FakeNotifications notifications;
    const auto& local = notifications.local;
    Notifier notifier;
    std::vector<Sent> sent;
    // Every ping the notifier sends to the cloud lands in sent, which the checks below count.
    notifier.setCloudEventSink([&](const QString& t, const QString& b, const QString& k) {
        sent.push_back({t, b, k});
    });

    // Both sources read the same spool folder that the installed helper writes to.
    auto spool = std::make_shared<HookSpool>(hooks.spoolFolder());
    JobRegistry registry;
    registry.add(std::make_shared<ClaudeCodeHooks>(spool));
    registry.add(std::make_shared<CodexNotify>(spool));
    // before is empty for a new job. JobPolicy decides whether a change is worth a ping, and only
    // then is the ping sent.
    registry.setOnChange([&](const std::optional<Job>& before, const Job& after) {
        if (auto ping = JobPolicy::ping(before, after))
            notifier.send(ping->title, ping->body, ping->kind, ping->critical);
    });
    registry.start(0.05);

    const QString cwd = home.file("code/storefront");
    const QString command = installedClaudeCommand(hooks, "UserPromptSubmit");
    ASSERT_FALSE(command.isEmpty());
    // UserPromptSubmit and Notification share one command, so the same helper handles every event.
    ASSERT_EQ(command, installedClaudeCommand(hooks, "Notification"));

    ASSERT_TRUE(runHook(home.path(), command, claudeEvent(cwd, "UserPromptSubmit")));
    // The registry picks up spool files on its own ticks, so the test waits rather than checking
    // at once.
    ASSERT_TRUE(waitUntil([&] { return registry.jobs().contains("claude:s1"); }));
    EXPECT_EQ(registry.jobs().at("claude:s1").state, Job::running());

    ASSERT_TRUE(runHook(home.path(), command,
                        claudeEvent(cwd, "PermissionRequest", {{"tool_name", "Bash"}})));
    ASSERT_TRUE(runHook(home.path(), command,
                        claudeEvent(cwd, "Notification",
                                    {{"notification_type", "permission_prompt"},
                                     {"message", "Claude needs your permission to use Bash"}})));
    ASSERT_TRUE(waitUntil([&] { return registry.jobs().at("claude:s1").personAway; }));

    const std::vector<Job> visible = registry.visible();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].id, "claude:s1");
    EXPECT_EQ(visible[0].state, Job::needsYou(Job::Reason::permission));
    EXPECT_TRUE(visible[0].personAway);
    EXPECT_EQ(registry.needingYou(), 1);

    // Two events came in after the prompt, but only one ping goes out: its kind is stalled and its
    // body names the tool from the request. The same title reaches the fake local notifications.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "stalled");
    EXPECT_EQ(sent[0].title, "Claude Code is waiting for approval · storefront");
    EXPECT_EQ(sent[0].body, "Wants to use Bash");
    ASSERT_EQ(local.posted.size(), 1u);
    EXPECT_EQ(local.posted[0].first, sent[0].title);

    // The wire form, as the phone reads it from the status JSON.
    const QJsonArray wire =
        QJsonDocument::fromJson(QJsonDocument(registry.wire()).toJson()).array();
    ASSERT_EQ(wire.size(), 1);
    const QJsonObject job = wire[0].toObject();
    // Only set fields are written: there is no endedAt, progress, output, cpu, gb or offer, and
    // personAway stays off the wire even though it is true.
    EXPECT_EQ(QStringList(job.keys()),
              (QStringList{"detail", "facts", "id", "kind", "note", "reason", "since", "source",
                           "sourceID", "startedAt", "state", "title"}));
    EXPECT_EQ(job["id"].toString(), "claude:s1");
    EXPECT_EQ(job["state"].toString(), "needs-you");
    EXPECT_EQ(job["reason"].toString(), "permission");
    EXPECT_EQ(job["kind"].toString(), "agent");
    EXPECT_EQ(job["source"].toString(), "Claude Code");
    EXPECT_EQ(job["sourceID"].toString(), "claude-code");
    EXPECT_EQ(job["title"].toString(), "storefront");
    // The cwd under the temporary home is shown relative to it.
    EXPECT_EQ(job["detail"].toString(), "~/code/storefront");
    EXPECT_EQ(job["note"].toString(), "Wants to use Bash");
    EXPECT_TRUE(job["startedAt"].isDouble());
    // startedAt is at or before since.
    EXPECT_LE(job["startedAt"].toInteger(), job["since"].toInteger());

    // A Codex turn, through the notify program as Codex runs it: the event is the last word.
    const QString codexTurn = QJsonDocument(QJsonObject{{"type", "agent-turn-complete"},
                                                        {"thread-id", "t9"},
                                                        {"cwd", home.file("code/api")}})
                                  .toJson(QJsonDocument::Compact);
    QProcess codex;
    QProcessEnvironment env;
    env.insert("HOME", home.path());
    env.insert("PATH", "/usr/bin:/bin");
    codex.setProcessEnvironment(env);
    codex.start(hooks.helperPath(), {"codex", codexTurn});
    ASSERT_TRUE(codex.waitForFinished(10000));
    ASSERT_TRUE(waitUntil([&] { return registry.jobs().contains("codex:t9"); }));
    const Job codexJob = registry.jobs().at("codex:t9");
    // agent-turn-complete gives a done job titled by its cwd's folder name, api, even though that
    // folder was never created.
    EXPECT_EQ(codexJob.state, Job::done());
    EXPECT_EQ(codexJob.title, "api");
    EXPECT_EQ(codexJob.note, "Codex finished its turn");
    // A finished turn sends no ping, and needingYou still counts only the Claude job.
    EXPECT_EQ(sent.size(), 1u) << "an agent finishing is not a ping";
    EXPECT_EQ(registry.needingYou(), 1);

    // Every event file was read and deleted.
    EXPECT_TRUE(QDir(hooks.spoolFolder()).isEmpty(QDir::Files | QDir::NoDotAndDotDot));
}

TEST(JobsRoad, BadSpoolInputIsDroppedQuietly) {
    TempHome home;
    const QString folder = home.file("Library/Application Support/Tolvenor/agent-events");
    auto spool = std::make_shared<HookSpool>(folder);
    // Not started: the test drives tick itself with times it chooses.
    JobRegistry registry(
        {std::make_shared<ClaudeCodeHooks>(spool), std::make_shared<CodexNotify>(spool)});
    const QDateTime t0 = QDateTime::currentDateTimeUtc();

    // No spool folder yet: nothing happens, and nothing is created.
    registry.tick(t0);
    EXPECT_TRUE(registry.jobs().empty());
    EXPECT_FALSE(QDir(folder).exists());

    const QString base = "Library/Application Support/Tolvenor/agent-events/";
    // Only claude-100-9 makes a job. The hidden .tmp file and notes.txt are skipped and left in
    // place. The other files are each removed without a job: bad JSON, a non-object, an empty
    // file, an unknown agent, a missing session_id, a missing event name, an unknown notification
    // type, and a Codex turn with no thread-id.
    home.write(base + ".claude-7-100.tmp", R"({"session_id":"a","hook_event_name":"Stop"})");
    home.write(base + "notes.txt", "hello");
    home.write(base + "claude-100-1.json", "not json");
    home.write(base + "claude-100-2.json", "[1, 2]");
    home.write(base + "claude-100-3.json", "");
    home.write(base + "gemini-100-4.json", R"({"session_id":"g","hook_event_name":"Stop"})");
    home.write(base + "claude-100-5.json", R"({"hook_event_name":"Stop"})");
    home.write(base + "claude-100-6.json", R"({"session_id":"n"})");
    home.write(base + "claude-100-7.json",
               R"({"session_id":"u","hook_event_name":"Notification","notification_type":"x"})");
    home.write(base + "codex-100-8.json", R"({"type":"agent-turn-complete"})");
    home.write(base + "claude-100-9.json", R"({"session_id":"ok","hook_event_name":"Stop"})");
    registry.tick(t0.addSecs(5));

    QStringList ids;
    for (const auto& [id, job] : registry.jobs())
        ids << id;
    EXPECT_EQ(ids, QStringList{"claude:ok"});
    // With no cwd, the dedupe key is the bare prefix followed by an empty path.
    EXPECT_EQ(registry.jobs().at("claude:ok").dedupeKey, "path:");
    // Hidden is needed to list the .tmp file; sorted by name, only the two skipped files are left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".claude-7-100.tmp", "notes.txt"}));
}

TEST(JobsRoad, ASmallEventBehindABacklogOfLargeOnesArrivesAndEachSessionKeepsItsOrder) {
    TempHome home;
    const AgentHooks hooks = AgentHooks::live();
    ASSERT_FALSE(hooks.writeHelper());
    auto spool = std::make_shared<HookSpool>(hooks.spoolFolder());
    // Only the Claude source reads the spool, and the machine name is fixed.
    JobRegistry registry({std::make_shared<ClaudeCodeHooks>(spool)});
    registry.setMachine([] { return QStringLiteral("m"); });

    // Four sessions' tool runs, each carrying almost 1 MiB of output, more than a few drains
    // read; each session's last word is that its turn ended. Behind them, a fifth asks.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-60);
    int n = 0;
    const auto put = [&](const QByteArray& event, const QDateTime& at) {
        // The counter n keeps names unique where several events share a second, as the four Stop
        // events do.
        const QString name =
            QStringLiteral("claude-%1-%2.json").arg(at.toSecsSinceEpoch()).arg(++n);
        // The event is written under a temporary name, given its access and modification time, and
        // only then renamed into the spool. The spool never holds a partial file, and each file's
        // time is its event time.
        const QString path =
            home.write("Library/Application Support/Tolvenor/agent-events/.w", event);
        const time_t seconds = time_t(at.toSecsSinceEpoch());
        const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
        ASSERT_TRUE(QFile::rename(path, hooks.spoolFolder() + "/" + name));
    };
    const auto event = [&](const QString& session, const QString& name, QJsonObject extra) {
        extra.insert("session_id", session);
        extra.insert("cwd", home.path());
        extra.insert("hook_event_name", name);
        return QJsonDocument(extra).toJson(QJsonDocument::Compact);
    };
    // Each output is 1,000 characters short of HookSpool::maxEventBytes, so every file, with its
    // other fields, comes close to that size.
    const QString output(int(HookSpool::maxEventBytes) - 1000, u'o');
    // i % 4 spreads the 48 runs over big0 to big3, twelve each, one second apart from t0.
    for (int i = 0; i < 48; ++i)
        put(event(QString("big%1").arg(i % 4), "PostToolUse", {{"tool_response", output}}),
            t0.addSecs(i));
    for (int s = 0; s < 4; ++s)
        put(event(QString("big%1").arg(s), "Stop", {}), t0.addSecs(48));
    // The one small event, and the newest of all, at t0 + 49.
    put(event("asks", "PermissionRequest", {{"tool_name", "Bash"}}), t0.addSecs(49));

    registry.start(0.05);
    // needingYou reaching 1 shows the small request got through; the 20 s limits leave time to
    // work through the large files.
    ASSERT_TRUE(waitUntil([&] { return registry.needingYou() == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return registry.jobs().size() == 5; }, 20000));
    // Each large session ends done, so its Stop was applied after its tool runs.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(registry.jobs().at(QString("claude:big%1").arg(s)).state, Job::done());
    // Every event file is consumed in the end.
    EXPECT_TRUE(waitUntil([&] { return QDir(hooks.spoolFolder()).isEmpty(); }));
}
