/*
 * Drives the two hook translators, which turn one agent event (a JSON object) plus a time and the
 * current job table into an optional JobUpdate. The `play` helper applies each update to a shared
 * table, so a sequence of events replays one Claude Code session's state machine: running, needs
 * you, done, failed and finally removal. Later cases feed malformed or unknown payloads and check
 * that no update comes out. The Codex part checks that a finished-turn notice makes a done job
 * keyed by thread id and that a repeat keeps the start time.
 */
#include "jobs/ClaudeCodeHooks.h"
#include "jobs/CodexNotify.h"
#include "jobs/JobPolicy.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QJsonArray>

namespace {

// A fixed instant, so every expected time is an exact offset from it.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// `extra` is taken by value and the three keys are inserted last, so a caller cannot override
// session, folder or event name through it; tests that need them changed edit the result
// afterwards.
QJsonObject event(const QString& name, QJsonObject extra = {}) {
    extra.insert("session_id", "s1");
    extra.insert("cwd", "/Users/x/code/storefront");
    extra.insert("hook_event_name", name);
    return extra;
}

// Applies one event to the table as the registry would and returns the job it leaves.
std::optional<Job> play(JobTable& table, const QJsonObject& payload, const QDateTime& at) {
    // No update means the event is ignored and the table stays as it was; nothing is applied.
    const auto update = ClaudeCodeHooks::apply(payload, at, table);
    if (!update) return std::nullopt;
    update->applyTo(table);
    // Session "s1" always maps to id "claude:s1"; a table without it, after a removal, gives
    // nullopt.
    auto it = table.find("claude:s1");
    return it == table.end() ? std::nullopt : std::optional(it->second);
}

} // namespace

TEST(ClaudeCodeHooks, OneSessionFromPromptToEnd) {
    JobTable table;
    auto job = play(table, event("UserPromptSubmit"), t0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->state, Job::running());
    EXPECT_EQ(job->title, "storefront");
    EXPECT_EQ(job->detail, "/Users/x/code/storefront");
    EXPECT_EQ(job->source, "Claude Code");
    EXPECT_EQ(job->sourceID, "claude-code");
    EXPECT_EQ(job->dedupeKey, "path:/Users/x/code/storefront");
    EXPECT_EQ(job->priority, 3);
    EXPECT_EQ(job->detector, "exact:claude-code");
    EXPECT_EQ(job->kind, Job::Kind::agent);
    EXPECT_EQ(job->startedAt, t0);
    EXPECT_EQ(job->since, t0);

    // A permission request changes the state, so `since` moves to 10 s. With the person not away,
    // the policy sends no ping yet.
    job = play(table, event("PermissionRequest", {{"tool_name", "Bash"}}), t0.addSecs(10));
    EXPECT_EQ(job->state, Job::needsYou(Job::Reason::permission));
    EXPECT_FALSE(job->personAway);
    EXPECT_EQ(job->note, "Wants to use Bash");
    EXPECT_EQ(job->since, t0.addSecs(10));
    EXPECT_EQ(JobPolicy::ping(std::nullopt, *job), std::nullopt);

    // The permission-prompt notification only marks the person away. The state is the same, so
    // `since` stays at 10 s and the note survives, and now the policy does ping.
    job = play(table, event("Notification", {{"notification_type", "permission_prompt"}}),
               t0.addSecs(16));
    EXPECT_EQ(job->state, Job::needsYou(Job::Reason::permission));
    EXPECT_TRUE(job->personAway);
    EXPECT_EQ(job->since, t0.addSecs(10)) << "the state did not change";
    EXPECT_EQ(job->note, "Wants to use Bash");
    const auto ping = JobPolicy::ping(std::nullopt, *job);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->title, "Claude Code is waiting for approval · storefront");
    EXPECT_EQ(ping->body, "Wants to use Bash");

    // Any later tool use returns to running and clears both the away flag and the note.
    job = play(table, event("PostToolUse"), t0.addSecs(40));
    EXPECT_EQ(job->state, Job::running());
    EXPECT_FALSE(job->personAway);
    EXPECT_FALSE(job->note);

    QJsonArray tasks{QJsonObject{{"id", "b"}}};
    // A Stop whose background_tasks array is non-empty keeps the job running with a note. `since`
    // stays at 40 s because the state did not change.
    job = play(table, event("Stop", {{"background_tasks", tasks}}), t0.addSecs(50));
    EXPECT_EQ(job->state, Job::running());
    EXPECT_EQ(job->note, "Its background tasks are still running");
    EXPECT_EQ(job->since, t0.addSecs(40));

    job = play(table, event("Stop"), t0.addSecs(60));
    EXPECT_EQ(job->state, Job::done());
    EXPECT_EQ(job->endedAt, t0.addSecs(60));
    EXPECT_FALSE(job->note);
    EXPECT_EQ(JobPolicy::ping(std::nullopt, *job), std::nullopt) << "an agent finishing";

    // An idle prompt after done only sets the away flag; it neither reopens the job nor moves
    // `since` from 60 s.
    job =
        play(table, event("Notification", {{"notification_type", "idle_prompt"}}), t0.addSecs(120));
    EXPECT_EQ(job->state, Job::done());
    EXPECT_EQ(job->since, t0.addSecs(60));
    EXPECT_TRUE(job->personAway);

    // Asking for input reopens a done job as needs-you, but the earlier `endedAt` of 60 s is left
    // in place.
    job = play(table, event("Notification", {{"notification_type", "elicitation_dialog"}}),
               t0.addSecs(130));
    EXPECT_EQ(job->state, Job::needsYou(Job::Reason::input));
    EXPECT_EQ(job->endedAt, t0.addSecs(60)) << "kept";

    // A failure is a new end, so `endedAt` moves to 140 s.
    job = play(table, event("StopFailure"), t0.addSecs(140));
    EXPECT_EQ(job->state, Job::failed());
    EXPECT_EQ(job->endedAt, t0.addSecs(140));
    EXPECT_EQ(job->note, "The turn ended on an API error");

    // SessionEnd is checked on the raw update: it asks for the row's removal rather than a changed
    // job.
    const auto end = ClaudeCodeHooks::apply(event("SessionEnd"), t0.addSecs(150), table);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, JobUpdate::remove("claude:s1"));
}

TEST(ClaudeCodeHooks, EventsOutsideTheTable) {
    struct Case {
        const char* label;
        QJsonObject payload;
        bool update;
    };
    QJsonObject noSession = event("UserPromptSubmit");
    noSession.remove("session_id");
    QJsonObject numericSession = event("UserPromptSubmit");
    numericSession["session_id"] = 7;
    QJsonObject noName = event("UserPromptSubmit");
    noName.remove("hook_event_name");
    const Case cases[] = {
        {"no session id", noSession, false},
        {"session id not a string", numericSession, false},
        {"no event name", noName, false},
        {"unknown event", event("PreToolUse"), false},
        {"event names are case-sensitive", event("stop"), false},
        {"notification without a type", event("Notification"), false},
        {"unknown notification type",
         event("Notification", {{"notification_type", "auth_success"}}), false},
        {"type not a string", event("Notification", {{"notification_type", 3}}), false},
        {"session end for an unknown session", event("SessionEnd"), true},
    };
    // Each case runs against an empty table. Only SessionEnd still yields an update there, a
    // removal of a row that may not exist.
    for (const Case& c : cases)
        EXPECT_EQ(ClaudeCodeHooks::apply(c.payload, t0, {}).has_value(), c.update) << c.label;
}

TEST(ClaudeCodeHooks, FurtherRows) {
    // An idle prompt for an unknown session makes a running job with the person away.
    auto made = ClaudeCodeHooks::apply(
        event("Notification", {{"notification_type", "idle_prompt"}}), t0, {});
    // An idle prompt for a session not in the table creates the job, running, instead of being
    // ignored.
    ASSERT_TRUE(made && made->upserted());
    EXPECT_EQ(made->upserted()->state, Job::running());
    EXPECT_TRUE(made->upserted()->personAway);

    // Stop with an empty list, or with a string, is done.
    for (const QJsonValue& tasks : {QJsonValue(QJsonArray{}), QJsonValue("x")}) {
        auto stop = ClaudeCodeHooks::apply(event("Stop", {{"background_tasks", tasks}}), t0, {});
        EXPECT_EQ(stop->upserted()->state, Job::done());
    }

    // A permission request without a tool clears an earlier note.
    JobTable table;
    play(table, event("PermissionRequest", {{"tool_name", "Edit"}}), t0);
    // Both requests give the same needs-you state, so `since` stays at t0, while the missing
    // tool_name clears the note instead of keeping "Edit".
    const auto job = play(table, event("PermissionRequest"), t0.addSecs(1));
    EXPECT_FALSE(job->note);
    EXPECT_EQ(job->since, t0);

    for (const char* type : {"elicitation_url_dialog", "agent_needs_input"}) {
        auto asked =
            ClaudeCodeHooks::apply(event("Notification", {{"notification_type", type}}), t0, {});
        EXPECT_EQ(asked->upserted()->state, Job::needsYou(Job::Reason::input)) << type;
    }

    // A job another detector stored under this id without a state gets a fresh `since`.
    Job stateless = *made->upserted();
    // Simulates a row another detector wrote with no state; `since` is set 100 s back to show
    // which events reset it.
    stateless.state.reset();
    stateless.since = t0.addSecs(-100);
    table = {{stateless.id, stateless}};
    // idle_prompt only sets the away flag, so the missing state and the old `since` survive.
    // UserPromptSubmit sets a state, which counts as a change, and `since` becomes 6 s.
    const auto fresh =
        play(table, event("Notification", {{"notification_type", "idle_prompt"}}), t0.addSecs(5));
    EXPECT_FALSE(fresh->state.has_value());
    EXPECT_EQ(fresh->since, t0.addSecs(-100)) << "idle never moves since";
    const auto prompted = play(table, event("UserPromptSubmit"), t0.addSecs(6));
    EXPECT_EQ(prompted->since, t0.addSecs(6));
}

TEST(ClaudeCodeHooks, MissingFolderAndHomeFolders) {
    TempHome home;
    QJsonObject noCwd = event("UserPromptSubmit");
    noCwd.remove("cwd");
    const Job job = *ClaudeCodeHooks::apply(noCwd, t0, {})->upserted();
    // Without a cwd the dedupe key is the bare "path:" prefix, the detail is empty and the title
    // falls back to "a session".
    EXPECT_EQ(job.dedupeKey, "path:");
    EXPECT_EQ(job.detail, "");
    EXPECT_EQ(job.title, "a session");

    const auto detailAt = [](const QString& cwd) {
        QJsonObject payload = event("UserPromptSubmit");
        payload["cwd"] = cwd;
        const auto update = ClaudeCodeHooks::apply(payload, t0, {});
        return update ? update->upserted()->detail.value_or("(none)") : QString("(no update)");
    };
    // The home folder itself shows as "~", and a path under it as "~/...".
    EXPECT_EQ(detailAt(home.path()), "~");
    EXPECT_EQ(detailAt(home.path() + "/code/api"), "~/code/api");
    // A sibling whose name merely starts with the home path ("…more/api") has no separator after
    // it and stays a full path.
    EXPECT_EQ(detailAt(home.path() + "more/api"), home.path() + "more/api");
}

TEST(CodexNotify, TurnComplete) {
    const QJsonObject turn{
        {"type", "agent-turn-complete"}, {"thread-id", "t9"}, {"cwd", "/Users/x/code/api"}};
    // A turn-complete notice makes the job already done, with `endedAt` set to the event time and
    // id "codex:" plus the thread id.
    auto update = CodexNotify::apply(turn, t0, {});
    ASSERT_TRUE(update && update->upserted());
    Job job = *update->upserted();
    EXPECT_EQ(job.id, "codex:t9");
    EXPECT_EQ(job.state, Job::done());
    EXPECT_EQ(job.title, "api");
    EXPECT_EQ(job.priority, 3);
    EXPECT_EQ(job.note, "Codex finished its turn");
    EXPECT_EQ(job.endedAt, t0);
    EXPECT_EQ(job.source, "Codex");
    EXPECT_EQ(job.sourceID, "codex");
    EXPECT_EQ(job.detector, "exact:codex");
    EXPECT_EQ(job.dedupeKey, "path:/Users/x/code/api");

    // A later turn keeps the job's start and moves its end and since, even when already done.
    job.personAway = true;
    const JobTable table{{job.id, job}};
    const Job later = *CodexNotify::apply(turn, t0.addSecs(30), table)->upserted();
    EXPECT_EQ(later.startedAt, t0);
    EXPECT_EQ(later.since, t0.addSecs(30));
    EXPECT_EQ(later.endedAt, t0.addSecs(30));
    EXPECT_TRUE(later.personAway);

    // Ignored are a wrong type, a missing type, a missing thread id, and a thread id that is a
    // number rather than a string.
    const QJsonObject ignored[] = {
        {{"type", "something-else"}, {"thread-id", "t9"}},
        {{"thread-id", "t9"}},
        {{"type", "agent-turn-complete"}},
        {{"type", "agent-turn-complete"}, {"thread-id", 9}},
    };
    for (const QJsonObject& payload : ignored)
        EXPECT_FALSE(CodexNotify::apply(payload, t0, {}));
}
