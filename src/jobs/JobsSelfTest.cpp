/*
 * Runs the jobs module's checks against a fixed clock and fake inputs, reports each labelled
 * result through SelfTestOutput, and returns true only if all of them pass, the hook installer's
 * tests included. The hook-event checks walk one session through a series of events on one shared
 * table, so each step depends on the ones before it. Each sleep scenario builds a fresh box,
 * detector and registry, changes the box between polls and applies the detector's updates as a
 * non-exact source. Updates from every generic detector are gathered into `generic`, and the
 * agent-facts check finally asserts that none of them carries a state.
 */
#include "jobs/JobsSelfTest.h"

#include "jobs/AgentFactsDetector.h"
#include "jobs/ClaudeCodeHooks.h"
#include "jobs/CodexNotify.h"
#include "jobs/HookInstallerTests.h"
#include "jobs/JobPolicy.h"
#include "jobs/JobRegistry.h"
#include "jobs/MediaEncoderLog.h"
#include "jobs/SleepAssertionDetector.h"
#include "platform/SelfTestOutput.h"

#include <QJsonArray>
#include <QJsonObject>

namespace JobsSelfTest {
namespace {

// A fixed base time keeps every check independent of the clock; `at` offsets from it in seconds.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
// Jobs applied here carry a machine of their own, so the registry never looks up (or makes)
// this computer's identifier in the person's settings.
const QString kMachine = QStringLiteral("self-test");

QDateTime at(int seconds) {
    return t0.addSecs(seconds);
}

class Checks {
public:
    // The report comes first, so every check is still reported after an earlier failure; with `ok_
    // &&` first, short-circuiting would skip the report.
    void operator()(const QString& label, bool passed) {
        ok_ = SelfTestOutput::report(QStringLiteral("jobs"), label, passed) && ok_;
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

// True when every update is a removal or an upsert of a job with no state and nobody away.
bool noState(const std::vector<JobUpdate>& updates) {
    for (const JobUpdate& update : updates)
        if (const Job* job = update.upserted(); job && (job->state || job->personAway))
            return false;
    // An empty list passes vacuously, which is why the final check also demands updates.
    return true;
}

bool isState(const std::optional<Job::State>& state, const Job::State& expected) {
    // A missing state never matches.
    return state && *state == expected;
}

// The fake system that the sleep scenarios change between polls.
struct Box {
    // What the fake holder list returns on every poll.
    std::vector<SleepAssertionDetector::Holder> holders;
    // Sizes and write times by path; a path absent here reads as a file that does not exist.
    std::map<QString, SleepAssertionDetector::FileStat> files;
    // The files reported as being written, whatever pid is asked about.
    std::vector<QString> writing;
};

const SleepAssertionDetector::Holder kHolder{42, QStringLiteral("Final Cut Pro"),
                                             QStringLiteral("com.apple.FinalCut"), std::nullopt};

// One sleep scenario: a fresh box, detector and registry.
struct Scenario {
    // Shared so that the detector's lambdas, which capture copies of the pointer, see what a test
    // changes in the box between polls.
    std::shared_ptr<Box> box = std::make_shared<Box>();
    SleepAssertionDetector detector{SleepAssertionDetector::Sys{
        [b = box] { return b->holders; }, [b = box](int32_t) { return b->writing; },
        [b = box](const QString& path) -> std::optional<SleepAssertionDetector::FileStat> {
            const auto it = b->files.find(path);
            if (it == b->files.end()) return std::nullopt;
            return it->second;
        }}};
    // Has no detectors of its own; `poll` feeds it by hand.
    JobRegistry registry;

    void poll(int seconds, std::vector<JobUpdate>& generic) {
        std::vector<JobUpdate> updates = detector.poll(at(seconds), registry.jobs());
        for (JobUpdate& update : updates)
            if (auto* u = std::get_if<JobUpdate::Upsert>(&update.change)) u->job.machine = kMachine;
        generic.insert(generic.end(), updates.begin(), updates.end());
        // Applied as a non-exact detector, so any state or person-away flag is stripped just as it
        // would be for a real generic source.
        registry.apply(updates, false);
    }
    std::optional<Job> first() const {
        // The front of `visible()`: the smallest display rank, then the newest `since`.
        const std::vector<Job> shown = registry.visible();
        if (shown.empty()) return std::nullopt;
        return shown.front();
    }
};

QJsonObject claudeEvent(const QString& name, QJsonObject extra = {}) {
    // Inserting overwrites any key of the same name in `extra`; session "s1" is the one the job id
    // below is expected to carry.
    extra.insert(QStringLiteral("session_id"), QStringLiteral("s1"));
    extra.insert(QStringLiteral("cwd"), QStringLiteral("/Users/x/code/storefront"));
    extra.insert(QStringLiteral("hook_event_name"), name);
    return extra;
}

void claudeChecks(Checks& check) {
    JobTable table;
    const QString id = QStringLiteral("claude:s1");
    // Applies one event and gives the job it leaves, if any.
    auto step = [&](const QString& name, int seconds, QJsonObject extra = {}) {
        // The table is both the context the event is read against and the place its update lands,
        // so each step sees all the earlier ones.
        if (auto update = ClaudeCodeHooks::apply(claudeEvent(name, extra), at(seconds), table))
            update->applyTo(table);
        const auto it = table.find(id);
        // There is no job after a removal, or after an event that made none.
        return it == table.end() ? std::optional<Job>() : std::optional<Job>(it->second);
    };
    auto stateIs = [](const std::optional<Job>& job, const Job::State& expected) {
        return job && isState(job->state, expected);
    };

    auto job = step(QStringLiteral("UserPromptSubmit"), 0);
    check(QStringLiteral("prompt → running"), stateIs(job, Job::running()));

    auto before = job;
    job = step(QStringLiteral("PermissionRequest"), 10,
               {{QStringLiteral("tool_name"), QStringLiteral("Bash")}});
    check(QStringLiteral("permission request → waiting for approval"),
          stateIs(job, Job::needsYou(Job::Reason::permission)) && !job->personAway);
    // A permission wait pings only with the person away, and this report leaves that flag unset.
    check(QStringLiteral("…no ping while the person may be at the terminal"),
          job && !JobPolicy::ping(before, *job, at(10)));

    before = job;
    job = step(QStringLiteral("Notification"), 16,
               {{QStringLiteral("notification_type"), QStringLiteral("permission_prompt")}});
    check(QStringLiteral("permission_prompt notification → person away"),
          stateIs(job, Job::needsYou(Job::Reason::permission)) && job->personAway);
    // The same wait, now with the person away, so `stalled` builds "<source> is waiting for
    // approval · <title>".
    const auto away = job ? JobPolicy::ping(before, *job, at(16)) : std::nullopt;
    check(QStringLiteral("…pings 'Claude Code is waiting for approval · storefront'"),
          away &&
              away->title == QStringLiteral("Claude Code is waiting for approval · storefront"));

    job = step(QStringLiteral("PostToolUse"), 40);
    check(QStringLiteral("tool ran → running again"), stateIs(job, Job::running()));

    // A stop that still lists a background task keeps the session running.
    QJsonObject task{{QStringLiteral("id"), QStringLiteral("b")}};
    job =
        step(QStringLiteral("Stop"), 50, {{QStringLiteral("background_tasks"), QJsonArray{task}}});
    check(QStringLiteral("stop with background tasks → still running"),
          stateIs(job, Job::running()));

    before = job;
    job = step(QStringLiteral("Stop"), 60);
    // Kept for the last check, because later steps overwrite `job` and `before`.
    const auto stopped = job;
    const auto stoppedBefore = before;
    check(QStringLiteral("stop → done, with an end time"),
          stateIs(job, Job::done()) && job->endedAt == at(60));

    job = step(QStringLiteral("Notification"), 120,
               {{QStringLiteral("notification_type"), QStringLiteral("idle_prompt")}});
    check(QStringLiteral("idle_prompt keeps it done"), stateIs(job, Job::done()));

    job = step(QStringLiteral("Notification"), 130,
               {{QStringLiteral("notification_type"), QStringLiteral("elicitation_dialog")}});
    check(QStringLiteral("elicitation → waiting for your answer"),
          stateIs(job, Job::needsYou(Job::Reason::input)));

    job = step(QStringLiteral("StopFailure"), 140);
    check(QStringLiteral("API error → failed"), stateIs(job, Job::failed()));

    // Only the returned update is inspected; it is not applied to the table.
    const auto end =
        ClaudeCodeHooks::apply(claudeEvent(QStringLiteral("SessionEnd")), at(150), table);
    check(QStringLiteral("session end → gone"), end && end->removed() && *end->removed() == id);

    // Agent jobs that finish fall through to no ping in JobPolicy.
    check(QStringLiteral("an agent finishing isn't a ping on its own"),
          stopped && !JobPolicy::ping(stoppedBefore, *stopped, at(60)));
}

void codexChecks(Checks& check) {
    const QJsonObject complete{{QStringLiteral("type"), QStringLiteral("agent-turn-complete")},
                               {QStringLiteral("thread-id"), QStringLiteral("t9")},
                               {QStringLiteral("cwd"), QStringLiteral("/Users/x/code/api")}};
    // The table given as context is empty. The title is expected to be the cwd's last component,
    // and the priority 3, the same as the exact job used for hiding.
    const auto update = CodexNotify::apply(complete, t0, {});
    const Job* job = update ? update->upserted() : nullptr;
    if (!job) {
        check(QStringLiteral("codex turn complete parsed"), false);
    } else {
        check(QStringLiteral("codex turn complete → done"),
              isState(job->state, Job::done()) && job->title == QStringLiteral("api") &&
                  job->priority == 3);
    }
    const QJsonObject other{{QStringLiteral("type"), QStringLiteral("something-else")}};
    // A notice of any other type yields no update at all.
    check(QStringLiteral("codex: other types ignored"), !CodexNotify::apply(other, t0, {}));
}

// A generic agent job with a usage fact. Its priority of 1 lets an exact job of priority 3 outrank
// it, and its dedupe key is "path:" plus its folder.
Job factsJob(const QString& id, const QString& title, double seconds, double cpu, double gb,
             const QString& folder) {
    Job job;
    job.id = id;
    job.machine = kMachine;
    job.source = QStringLiteral("Agent");
    job.title = title;
    job.kind = Job::Kind::agent;
    job.facts = {Job::Fact::usage(seconds, cpu, gb)};
    job.startedAt = t0;
    job.since = t0;
    job.dedupeKey = QStringLiteral("path:") + folder;
    job.priority = 1;
    job.detector = QStringLiteral("facts:agents");
    return job;
}

void registryHidingChecks(Checks& check, const Job& exact, const Job& wt, const Job& wt2) {
    JobRegistry registry;
    // Applied as exact so the running state survives; that state is what lets `exact` cover `wt`.
    registry.apply({JobUpdate::upsert(exact), JobUpdate::upsert(wt), JobUpdate::upsert(wt2)}, true);
    std::set<QString> ids;
    std::optional<Job> api;
    for (const Job& job : registry.visible()) {
        ids.insert(job.id);
        if (job.title == QStringLiteral("api")) api = job;
    }
    // The folder of `exact` lies inside the folder of `wt`, so sameWork holds, and its priority 3
    // beats 1 while it is running.
    check(QStringLiteral("facts hidden under an exact job for the same folder"),
          !ids.count(wt.id) && ids.count(exact.id));
    // The api folder is unrelated to storefront, so nothing covers `wt2`.
    check(QStringLiteral("other facts still shown"), ids.count(wt2.id) > 0);
    check(QStringLiteral("usage fact reads plainly"),
          api && !api->facts.empty() &&
              api->facts.front().text == QStringLiteral("Running 1m · CPU 40% · 0.9 GB"));
    // Shows that noState can fail, so its later pass over the generic updates means something.
    check(QStringLiteral("the no-state check itself catches a state"),
          !noState({JobUpdate::upsert(exact)}));
}

void sleepChecks(Checks& check, std::vector<JobUpdate>& generic) {
    using FileStat = SleepAssertionDetector::FileStat;
    {
        Scenario a;
        std::vector<JobPolicy::Ping> pings;
        a.registry.setOnChange([&](const std::optional<Job>& before, const Job& after) {
            if (auto ping = JobPolicy::ping(before, after)) pings.push_back(*ping);
        });
        const QString launch = QStringLiteral("/Users/x/Movies/launch.mov");
        const QString cache = QStringLiteral("/Users/x/Library/Caches/tmp.mov");
        // Two files are written while the hold lasts: the output, and one under a cache folder.
        a.box->holders = {kHolder};
        a.box->writing = {launch, cache};
        a.box->files = {{launch, FileStat{10, t0}}, {cache, FileStat{999, t0}}};
        a.poll(0, generic);
        // Between polls the output grows to 4.2 GB, last written at 65 s.
        a.box->files[launch] = FileStat{4'200'000'000ULL, at(65)};
        // By 70 s the hold has lasted long enough to be listed, unlike the 20 s hold in scenario
        // d.
        a.poll(70, generic);
        const auto listed = a.first();
        check(QStringLiteral("held 70s while writing → listed, facts only"),
              listed && !listed->state && listed->kind == Job::Kind::export_ &&
                  listed->title == QStringLiteral("launch.mov"));
        check(QStringLiteral("…'Preventing sleep since' and the file's size and last write"),
              listed && listed->facts.size() == 2 &&
                  listed->facts[0].kind == Job::Fact::Kind::preventingSleep &&
                  listed->facts[1].kind == Job::Fact::Kind::file &&
                  listed->facts.back().text.contains(QStringLiteral("4.2 GB")));
        check(QStringLiteral("caches aren't outputs"),
              listed && listed->title != QStringLiteral("tmp.mov"));

        // Dropping the holder and then polling twice turns the job into an ended record with an
        // end time.
        a.box->holders.clear();
        a.poll(80, generic);
        a.poll(95, generic);
        const auto released = a.first();
        check(QStringLiteral("released → 'Stopped preventing sleep at …', still no state"),
              released && !released->state && !released->facts.empty() &&
                  released->facts.front().kind == Job::Fact::Kind::stoppedPreventingSleep &&
                  released->endedAt.has_value());
        // No ping can happen here: these jobs carry no state, and the registry calls onChange only
        // for jobs with a state.
        check(QStringLiteral("…and never a ping"), pings.empty());
    }
    {
        Scenario b;
        const QString cut = QStringLiteral("/Users/x/Movies/cut.mov");
        b.box->holders = {kHolder};
        b.box->writing = {cut};
        b.box->files = {{cut, FileStat{50, t0}}};
        b.poll(0, generic);
        b.poll(90, generic);
        // The output disappears after the job was listed at 90 s.
        b.box->files.clear();
        b.poll(100, generic);
        const auto job = b.first();
        check(QStringLiteral("output removed → the fact says so, nothing more"),
              job && !job->state && !job->facts.empty() &&
                  job->facts.back().text == QStringLiteral("cut.mov no longer exists"));
    }
    {
        Scenario c;
        // A holder that writes no file.
        c.box->holders = {kHolder};
        c.poll(0, generic);
        check(QStringLiteral("no file: nothing listed while it holds"),
              c.registry.visible().empty());
        // A long hold with no file still lists nothing until it ends; the release at 130 s then
        // leaves one fact.
        c.poll(120, generic);
        c.box->holders.clear();
        c.poll(130, generic);
        const auto job = c.first();
        check(QStringLiteral("no file, released → only 'Stopped preventing sleep'"),
              job && job->facts.size() == 1 &&
                  job->facts.front().kind == Job::Fact::Kind::stoppedPreventingSleep);
    }
    {
        Scenario d;
        const QString a = QStringLiteral("/Users/x/Movies/a.mov");
        d.box->holders = {kHolder};
        d.box->writing = {a};
        d.box->files = {{a, FileStat{5, t0}}};
        d.poll(0, generic);
        // A hold polled at 0 s and 20 s and gone by 30 s is too short to be listed, even once it
        // has ended.
        d.poll(20, generic);
        d.box->holders.clear();
        d.poll(30, generic);
        check(QStringLiteral("a 20s hold isn't listed"), d.registry.visible().empty());
    }
}

void agentFactsChecks(Checks& check, std::vector<JobUpdate>& generic) {
    // One group at the storefront folder, started at t0, with CPU 3 and 1.6 GB.
    AgentFactsDetector detector([] {
        return std::vector<AgentFactsDetector::Group>{
            {QStringLiteral("wt:x"), QStringLiteral("storefront"),
             QStringLiteral("/Users/x/code/storefront"), 3, 1.6, t0}};
    });
    // Polled 7500 s after the start: 7500 = 2 × 3600 + 5 × 60, hence "2h 5m".
    const std::vector<JobUpdate> updates = detector.poll(at(7500), {});
    generic.insert(generic.end(), updates.begin(), updates.end());
    const Job* job = updates.empty() ? nullptr : updates.front().upserted();
    if (!job) {
        check(QStringLiteral("agent facts reported"), false);
    } else {
        check(
            QStringLiteral("agent without hooks → 'Running 2h 5m · CPU 3% · 1.6 GB' and the offer"),
            !job->facts.empty() &&
                job->facts.front().text == QStringLiteral("Running 2h 5m · CPU 3% · 1.6 GB") &&
                job->offer == Job::Offer::exactAgentStatus);
    }
    // Covers every update gathered from the sleep scenarios and the agent-facts detector; the
    // non-empty test keeps an empty list from passing.
    check(QStringLiteral("NO generic detector set a state (%1 updates)").arg(generic.size()),
          !generic.empty() && noState(generic));
}

// `wt` is taken by value, so setting its state here leaves the caller's copy untouched.
void strippingCheck(Checks& check, Job wt) {
    JobRegistry registry;
    wt.state = Job::done();
    // Applied as non-exact, so the registry has to reset the state to none.
    registry.apply({JobUpdate::upsert(wt)}, false);
    const auto stored = registry.jobs().find(wt.id);
    check(QStringLiteral("the registry strips a state a generic detector smuggles in"),
          stored != registry.jobs().end() && !stored->second.state);
}

void mediaEncoderChecks(Checks& check) {
    const QString text = QStringLiteral("09/28/2026 10:02:11 AM : Queue Started\n"
                                        " - Source File: /Users/x/Movies/raw.mov\n"
                                        " - Output File: /Users/x/Movies/raw_1.mp4\n"
                                        " - Preset Used: Match Source - H.264\n"
                                        " - Encoding Time: 00:12:03\n"
                                        "09/28/2026 10:14:14 AM : File Successfully Encoded\n"
                                        "\n"
                                        " - Source File: /Users/x/Movies/b.mov\n"
                                        " - Output File: /Users/x/Movies/b_1.mp4\n"
                                        "09/28/2026 10:15:00 AM : Encoding Failed");
    // Two log entries: one that ends in success with an encoding time, and one that ends in
    // failure.
    const std::vector<Job> jobs = MediaEncoderLog::parse(text, t0);
    check(QStringLiteral("AME log: one encoded, one failed"),
          jobs.size() == 2 && isState(jobs[0].state, Job::done()) &&
              isState(jobs[1].state, Job::failed()));
    bool outputAndDuration = false;
    if (!jobs.empty()) {
        const Job& first = jobs.front();
        // Falls back to now when no end time was parsed, which makes the duration check fail.
        const QDateTime end = first.endedAt.value_or(QDateTime::currentDateTimeUtc());
        // The encoding time 00:12:03 is 12 × 60 + 3 = 723 s.
        outputAndDuration = first.output == QStringLiteral("/Users/x/Movies/raw_1.mp4") &&
                            first.startedAt.secsTo(end) == 723;
    }
    check(QStringLiteral("AME log: output and duration"), outputAndDuration);
}

} // namespace

bool run() {
    Checks check;
    claudeChecks(check);
    codexChecks(check);

    Job exact;
    exact.id = QStringLiteral("claude:s1");
    exact.machine = kMachine;
    exact.source = QStringLiteral("Claude Code");
    exact.title = QStringLiteral("storefront");
    exact.kind = Job::Kind::agent;
    exact.state = Job::running();
    exact.startedAt = t0;
    exact.since = t0;
    // A subfolder of the storefront folder that `wt` uses, so the two dedupe keys name the same
    // work.
    exact.dedupeKey = QStringLiteral("path:/Users/x/code/storefront/apps/web");
    exact.priority = 3;
    exact.detector = QStringLiteral("exact:claude-code");
    const Job wt = factsJob(QStringLiteral("agent:wt"), QStringLiteral("storefront"), 600, 3, 1.6,
                            QStringLiteral("/Users/x/code/storefront"));
    const Job wt2 = factsJob(QStringLiteral("agent:wt2"), QStringLiteral("api"), 60, 40, 0.9,
                             QStringLiteral("/Users/x/code/api"));
    registryHidingChecks(check, exact, wt, wt2);

    std::vector<JobUpdate> generic;
    sleepChecks(check, generic);
    agentFactsChecks(check, generic);
    // Passes the stateless `wt`; the copy is given its state inside.
    strippingCheck(check, wt);
    mediaEncoderChecks(check);

    // The installer's results also pass through `check`, so both its return value and `check.ok()`
    // reflect them.
    const bool installer = HookInstallerTests::installerTests(
        [&](const QString& name, bool passed) { check(name, passed); });
    return installer && check.ok();
}

} // namespace JobsSelfTest
