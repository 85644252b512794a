/*
 * Tests JobPolicy::ping, which takes an optional first argument (always empty here), a job and an
 * optional current time, and returns an optional notification with title, body, kind and a
 * critical flag. Agent jobs waiting for approval or an answer ping only while the person is away,
 * and a blocked agent pings in any case. Finished or failed jobs of the other kinds ping with a
 * title built from a kind word, a name and, for an export, a duration.
 */
#include "jobs/JobPolicy.h"

#include <gtest/gtest.h>

namespace {

// Fixed UTC start instant so that the duration text in titles is deterministic.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// Every job started and entered its state at t0. The away flag sets personAway, which decides the
// waiting cases.
Job job(Job::Kind kind, std::optional<Job::State> state, bool away = false) {
    Job j;
    j.id = "x";
    j.source = "Claude Code";
    j.title = "storefront";
    j.kind = kind;
    j.state = std::move(state);
    j.personAway = away;
    j.startedAt = t0;
    j.since = t0;
    return j;
}

} // namespace

TEST(JobPolicy, StalledPings) {
    using R = Job::Reason;
    // While the person is at the desk (away defaults to false), waiting for permission or input
    // gives no ping.
    EXPECT_EQ(JobPolicy::ping(std::nullopt, job(Job::Kind::agent, Job::needsYou(R::permission))),
              std::nullopt);
    EXPECT_EQ(JobPolicy::ping(std::nullopt, job(Job::Kind::agent, Job::needsYou(R::input))),
              std::nullopt);

    const auto approval =
        JobPolicy::ping(std::nullopt, job(Job::Kind::agent, Job::needsYou(R::permission), true));
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->title, "Claude Code is waiting for approval · storefront");
    EXPECT_EQ(approval->body, "It won't go on until you answer.");
    EXPECT_EQ(approval->kind, "stalled");
    EXPECT_FALSE(approval->critical);

    // For an input wait the job's note becomes the body, so the question itself appears in the
    // ping.
    Job answer = job(Job::Kind::agent, Job::needsYou(R::input), true);
    answer.note = "Which branch?";
    const auto asked = JobPolicy::ping(std::nullopt, answer);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Claude Code is waiting for your answer · storefront");
    EXPECT_EQ(asked->body, "Which branch?");

    // A blocked agent pings even though away is false.
    const auto blocked =
        JobPolicy::ping(std::nullopt, job(Job::Kind::agent, Job::needsYou(R::blocked)));
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->title, "Claude Code is blocked · storefront");
    EXPECT_EQ(blocked->kind, "stalled");
}

TEST(JobPolicy, FinishedPings) {
    Job exported = job(Job::Kind::export_, Job::done());
    exported.source = "Adobe Media Encoder";
    exported.title = "raw.mov";
    // 42 m 30 s appears as "42m", so the seconds are dropped. The title uses only the file name of
    // output, not its full path.
    exported.endedAt = t0.addSecs(42 * 60 + 30);
    exported.output = "/Users/x/Movies/raw_1.mp4";
    // Made long after the end: the duration still counts to the end time.
    auto p = JobPolicy::ping(std::nullopt, exported, t0.addSecs(5 * 3600));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Export finished · raw_1.mp4 · 42m");
    EXPECT_EQ(p->body, "Adobe Media Encoder");
    EXPECT_EQ(p->kind, "finished");

    // With no output the title falls back to the job title. With no endedAt the duration counts to
    // the given now: 7500 s is shown as "2h 5m".
    exported.output.reset();
    exported.endedAt.reset();
    p = JobPolicy::ping(std::nullopt, exported, t0.addSecs(7500));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Export finished · raw.mov · 2h 5m");

    // For a failure the body joins source and note with ": ".
    Job build = job(Job::Kind::build, Job::failed());
    build.source = "make";
    build.title = "api";
    build.note = "exit 2";
    p = JobPolicy::ping(std::nullopt, build);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Build failed · api");
    EXPECT_EQ(p->body, "make: exit 2");
    EXPECT_EQ(p->kind, "finished");

    // The process and custom kinds both use the generic word "Job".
    const std::pair<Job::Kind, const char*> words[] = {
        {Job::Kind::upload, "Upload"}, {Job::Kind::process, "Job"}, {Job::Kind::custom, "Job"}};
    for (const auto& [kind, word] : words)
        EXPECT_EQ(JobPolicy::ping(std::nullopt, job(kind, Job::failed()))->title,
                  QString(word) + " failed · storefront");
}

// Running, cancelled, stuck and stateless jobs stay silent even with the person away. Done and
// failed agent jobs stay silent too.
TEST(JobPolicy, SilentCases) {
    const std::optional<Job::State> silent[] = {Job::running(), Job::cancelled(), Job::stuck(),
                                                std::nullopt};
    for (const auto& state : silent)
        EXPECT_EQ(JobPolicy::ping(std::nullopt, job(Job::Kind::export_, state, true)),
                  std::nullopt);
    EXPECT_EQ(JobPolicy::ping(std::nullopt, job(Job::Kind::agent, Job::done())), std::nullopt);
    EXPECT_EQ(JobPolicy::ping(std::nullopt, job(Job::Kind::agent, Job::failed())), std::nullopt);
}
