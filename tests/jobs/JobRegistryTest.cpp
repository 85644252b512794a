/*
 * Tests JobRegistry, which holds a table of jobs by id that can be filled by apply() with upserts
 * and removals, directly by fixture() and setJobs(), or by tick(), which polls detectors in order
 * and then prunes. The second argument of apply() says whether the update is exact, and only exact
 * updates may set a state or personAway. A change callback reports state news, and jobsChanged
 * signals table changes. Jobs with higher priority on the same work, as judged by sameWork on
 * dedupe keys, hide lower ones from visible(), needingYou() and wire(). The last test drives
 * start() through the Qt event loop, with and without Runtime::inert.
 */
#include "jobs/JobRegistry.h"

#include "platform/MachineIdentity.h"
#include "platform/Runtime.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>

namespace {

// Fixed UTC instant that every job's start and default since refer to.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);

// By default every job shares key "k", priority 3 and machine "m". Equal priority on the same work
// hides nothing, so tests about hiding or order pass their own keys and priorities.
Job makeJob(const QString& id, std::optional<Job::State> state, const QString& key = "k",
            int64_t priority = 3, const QDateTime& since = t0) {
    Job j;
    j.id = id;
    j.source = "Src";
    j.title = id;
    j.state = std::move(state);
    j.startedAt = t0;
    j.since = since;
    j.dedupeKey = key;
    j.priority = priority;
    j.machine = "m";
    return j;
}

// A detector that returns scripted updates and records what it saw.
class ScriptedDetector : public JobDetector {
public:
    ScriptedDetector(QString name, bool exact) : name_(std::move(name)), exact_(exact) {}
    QString name() const override { return name_; }
    bool isExact() const override { return exact_; }
    // Counts the poll, records now and the ids in the table it is given, then returns the queued
    // updates once. Swapping empties next, so a later poll returns nothing unless the test queues
    // more.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override {
        ++polls;
        seenNow = now;
        seenIds.clear();
        for (const auto& [id, job] : jobs)
            seenIds << id;
        std::vector<JobUpdate> out;
        std::swap(out, next);
        return out;
    }
    // Updates the next poll returns; set by the test before calling tick.
    std::vector<JobUpdate> next;
    int polls = 0;
    QDateTime seenNow;
    QStringList seenIds;

private:
    QString name_;
    bool exact_;
};

// Keeps every callback as a (before, after) pair, where before is empty for a job the registry had
// not stored with a state.
struct Calls {
    std::vector<std::pair<std::optional<Job>, Job>> list;
    JobRegistry::ChangeCallback callback() {
        // The lambda captures this, so the Calls object must outlive the registry's use of the
        // callback.
        return [this](const std::optional<Job>& b, const Job& a) { list.emplace_back(b, a); };
    }
};

// Keeps the order of the vector, so comparisons with a list also check the order.
QStringList ids(const std::vector<Job>& jobs) {
    QStringList out;
    for (const Job& j : jobs)
        out << j.id;
    return out;
}

} // namespace

// A non-exact apply stores the job but drops its done state and its personAway flag. The same
// upsert marked exact keeps the state.
TEST(JobRegistry, AGenericDetectorCannotSetAState) {
    JobRegistry registry;
    Job smuggled = makeJob("agent:wt", Job::done());
    smuggled.personAway = true;
    registry.apply({JobUpdate::upsert(smuggled)}, false);
    const Job& stored = registry.jobs().at("agent:wt");
    EXPECT_FALSE(stored.state.has_value());
    EXPECT_FALSE(stored.personAway);

    registry.apply({JobUpdate::upsert(smuggled)}, true);
    EXPECT_EQ(registry.jobs().at("agent:wt").state, Job::done());
}

// When a report differs only in since (30 s later), the stored since stays at t0. It is taken from
// the report once a fact's text or the state changes.
TEST(JobRegistry, SinceSurvivesUnchangedReports) {
    JobRegistry registry;
    Job job = makeJob("a", Job::running());
    job.facts = {{Job::Fact::Kind::usage, "Running 1m", std::nullopt}};
    registry.apply({JobUpdate::upsert(job)}, true);

    job.since = t0.addSecs(30);
    registry.apply({JobUpdate::upsert(job)}, true);
    EXPECT_EQ(registry.jobs().at("a").since, t0);

    job.since = t0.addSecs(60);
    job.facts[0].text = "Running 2m";
    registry.apply({JobUpdate::upsert(job)}, true);
    EXPECT_EQ(registry.jobs().at("a").since, t0.addSecs(60));

    job.since = t0.addSecs(90);
    job.state = Job::needsYou(Job::Reason::input);
    registry.apply({JobUpdate::upsert(job)}, true);
    EXPECT_EQ(registry.jobs().at("a").since, t0.addSecs(90));
}

TEST(JobRegistry, ChangeCallbackFiresOnStateNewsAndNewlyAway) {
    JobRegistry registry;
    Calls calls;
    registry.setOnChange(calls.callback());

    // A job without a state gives no callback, even on first arrival.
    registry.apply({JobUpdate::upsert(makeJob("facts", std::nullopt))}, true);
    EXPECT_TRUE(calls.list.empty()) << "a job without a state is no news";

    Job job = makeJob("a", Job::running());
    // First arrival with a state: one call, with an empty before.
    registry.apply({JobUpdate::upsert(job)}, true);
    ASSERT_EQ(calls.list.size(), 1u);
    EXPECT_FALSE(calls.list[0].first.has_value());

    job.state = Job::needsYou(Job::Reason::permission);
    registry.apply({JobUpdate::upsert(job)}, true);
    ASSERT_EQ(calls.list.size(), 2u);
    EXPECT_EQ(calls.list[1].first->state, Job::running());
    EXPECT_EQ(calls.list[1].second.state, Job::needsYou(Job::Reason::permission));

    // The same state again is quiet. Turning personAway on fires, turning it off does not, and
    // needsYou with another reason counts as a new state.
    registry.apply({JobUpdate::upsert(job)}, true);
    EXPECT_EQ(calls.list.size(), 2u) << "the same state again";

    job.personAway = true;
    registry.apply({JobUpdate::upsert(job)}, true);
    EXPECT_EQ(calls.list.size(), 3u) << "newly away";

    job.personAway = false;
    registry.apply({JobUpdate::upsert(job)}, true);
    EXPECT_EQ(calls.list.size(), 3u) << "back at the desk";

    job.state = Job::needsYou(Job::Reason::input);
    registry.apply({JobUpdate::upsert(job)}, true);
    EXPECT_EQ(calls.list.size(), 4u) << "another reason is another state";

    // Removing a known id and an unknown one fires nothing and does not fail; the known job is
    // gone.
    registry.apply({JobUpdate::remove("a"), JobUpdate::remove("unknown")}, true);
    EXPECT_EQ(calls.list.size(), 4u);
    EXPECT_FALSE(registry.jobs().contains("a"));

    // A job that a higher-priority one hides gives no callback.
    registry.apply({JobUpdate::upsert(makeJob("cover", Job::running(), "path:/w", 5))}, true);
    // The cover job is new and has a state, so it fires. "low" lies in a subfolder of cover's path
    // with lower priority, so it is hidden and fires nothing.
    EXPECT_EQ(calls.list.size(), 5u);
    registry.apply({JobUpdate::upsert(makeJob("low", Job::running(), "path:/w/sub", 3))}, true);
    EXPECT_EQ(calls.list.size(), 5u);
}

// Equal keys always match. Two path keys match when one folder equals or contains the other on
// whole segments, so "/a/b" does not contain "/a/bc". Other keys match only when equal, different
// prefixes never match, and an empty path matches only another empty path.
TEST(JobRegistry, SameWork) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"path:/a/b", "path:/a/b", true},   {"path:/a/b", "path:/a/b/c", true},
        {"path:/a/b/c", "path:/a/b", true}, {"path:/a/b", "path:/a/bc", false},
        {"path:/a/b", "path:/a", true},     {"opaque", "opaque", true},
        {"opaque/x", "opaque", false},      {"wt:/a", "path:/a/b", false},
        {"path:", "path:", true},      // equal keys always match
        {"path:", "path:/a/b", false}, // an unknown folder contains nothing
        {"path:/a/b", "path:", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JobRegistry::sameWork(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(JobRegistry, HidingByPriorityAndFolder) {
    JobRegistry registry;
    const Job facts = makeJob("facts", std::nullopt, "path:/Users/x/code/storefront/apps/web", 1);
    registry.fixture({facts, makeJob("api", Job::running(), "path:/Users/x/code/api", 3),
                      makeJob("peer", Job::running(), "path:/Users/x/code/storefront", 1)});
    // peer sits in a parent folder of facts but has the same priority, 1, and api is in another
    // folder, so neither hides facts.
    EXPECT_FALSE(registry.isHidden(facts)) << "other folder, equal priority";

    // An exact job with priority 3 in the storefront folder hides facts in its subfolder and peer
    // in the same folder.
    registry.apply(
        {JobUpdate::upsert(makeJob("exact", Job::running(), "path:/Users/x/code/storefront", 3))},
        true);
    EXPECT_TRUE(registry.isHidden(facts));
    EXPECT_FALSE(ids(registry.visible()).contains("facts"));
    EXPECT_TRUE(ids(registry.visible()).contains("peer") == false) << "peer is covered too";

    // A finished covering job hides only work that started before it ended.
    JobRegistry ended;
    Job lower = makeJob("lower", std::nullopt, "path:/w", 1);
    Job higher = makeJob("higher", Job::done(), "path:/w", 3);
    // The covering job ended one second before lower's since of t0, so lower is not hidden. Ending
    // exactly at t0 hides it, so the boundary counts as overlap.
    higher.endedAt = t0.addSecs(-1);
    ended.fixture({lower, higher});
    EXPECT_FALSE(ended.isHidden(lower));
    higher.endedAt = t0;
    ended.fixture({lower, higher});
    EXPECT_TRUE(ended.isHidden(lower));
    // Without an end time, `since` counts.
    higher.endedAt.reset();
    // A done cover with no end time whose since is 10 s before lower's since does not hide it.
    higher.since = t0.addSecs(-10);
    ended.fixture({lower, higher});
    EXPECT_FALSE(ended.isHidden(lower));
    // A stateless job with no end is current; with an end it counts from that end.
    Job statelessHigh = makeJob("higher", std::nullopt, "path:/w", 3);
    ended.fixture({lower, statelessHigh});
    EXPECT_TRUE(ended.isHidden(lower));
    // Ended 5 s before lower's since, the stateless cover no longer hides it.
    statelessHigh.endedAt = t0.addSecs(-5);
    ended.fixture({lower, statelessHigh});
    EXPECT_FALSE(ended.isHidden(lower));

    // Hidden stays hidden even when its cover is itself covered; machines don't matter.
    JobRegistry chain;
    Job mid = makeJob("mid", Job::running(), "path:/w", 2);
    mid.machine = "other";
    // low is hidden by both mid and top, and mid is hidden by top although its machine differs, so
    // only top stays visible.
    chain.fixture({makeJob("low", std::nullopt, "path:/w", 1), mid,
                   makeJob("top", Job::running(), "path:/w", 3)});
    EXPECT_EQ(ids(chain.visible()), QStringList{"top"});

    // A session whose folder is unknown hides nothing but its own key.
    JobRegistry unknown;
    // The empty-folder key of nocwd does not contain api's folder, so both jobs stay visible
    // despite the priorities 3 and 1.
    unknown.fixture({makeJob("nocwd", Job::running(), "path:", 3),
                     makeJob("wt", std::nullopt, "path:/Users/x/code/api", 1)});
    EXPECT_EQ(unknown.visible().size(), 2u);
}

// tick with no detectors only prunes. Done, failed or cancelled jobs, and stateless ones with an
// end, go once more than 7200 s old: -7201 s goes, exactly -7200 s stays. cancelled has no endedAt
// and is measured from since. Stateless jobs with no end, and running, waiting and stuck jobs,
// stay at any age (90000 s).
TEST(JobRegistry, PruningAfterTwoHours) {
    JobRegistry registry;
    Job oldDone = makeJob("old", Job::done());
    oldDone.endedAt = t0.addSecs(-7201);
    Job edge = makeJob("edge", Job::failed());
    edge.endedAt = t0.addSecs(-7200);
    Job cancelledBySince = makeJob("cancelled", Job::cancelled(), "k", 3, t0.addSecs(-7201));
    Job endedFacts = makeJob("endedFacts", std::nullopt);
    endedFacts.endedAt = t0.addSecs(-8000);
    Job openFacts = makeJob("openFacts", std::nullopt, "k", 3, t0.addSecs(-90000));
    Job running = makeJob("running", Job::running(), "k", 3, t0.addSecs(-90000));
    Job waiting = makeJob("waiting", Job::needsYou(Job::Reason::input), "k", 3, t0.addSecs(-90000));
    Job stuck = makeJob("stuck", Job::stuck(), "k", 3, t0.addSecs(-90000));
    registry.fixture(
        {oldDone, edge, cancelledBySince, endedFacts, openFacts, running, waiting, stuck});
    registry.tick(t0);
    QStringList left;
    for (const auto& [id, job] : registry.jobs())
        left << id;
    // The list follows the table's iteration order, which here is ascending id.
    EXPECT_EQ(left, (QStringList{"edge", "openFacts", "running", "stuck", "waiting"}));
}

TEST(JobRegistry, DisplayOrderCountAndWire) {
    JobRegistry registry;
    std::vector<Job> jobs;
    jobs.push_back(makeJob("done", Job::done(), "d", 3, t0.addSecs(500)));
    jobs.push_back(makeJob("run", Job::running(), "r", 3, t0.addSecs(400)));
    jobs.push_back(makeJob("fail", Job::failed(), "f", 3, t0.addSecs(300)));
    jobs.push_back(makeJob("w1", Job::needsYou(Job::Reason::permission), "1", 3, t0.addSecs(10)));
    jobs.push_back(makeJob("w2", Job::needsYou(Job::Reason::input), "2", 3, t0.addSecs(30)));
    jobs.push_back(makeJob("w3", Job::needsYou(Job::Reason::blocked), "3", 3, t0.addSecs(20)));
    registry.fixture(jobs);
    // Jobs needing you come first, newest since first (w2 at 30, w3 at 20, w1 at 10). Then come
    // failed, running and done jobs, ordered by state and not by since, since their since values
    // run the other way.
    EXPECT_EQ(ids(registry.visible()), (QStringList{"w2", "w3", "w1", "fail", "run", "done"}));
    EXPECT_EQ(registry.needingYou(), 3);
    // wire() serialises the visible order, with the id and a state string for each job.
    const QJsonArray wire = registry.wire();
    ASSERT_EQ(wire.size(), 6);
    EXPECT_EQ(wire[0].toObject()["id"].toString(), "w2");
    EXPECT_EQ(wire[5].toObject()["state"].toString(), "done");

    std::vector<Job> many;
    for (int i = 0; i < 25; ++i)
        many.push_back(makeJob(QString("j%1").arg(i), Job::running(), QString("k%1").arg(i), 3,
                               t0.addSecs(i)));
    // All 25 running jobs with distinct keys are visible, but wire() holds at most 20, newest
    // since (j24) first.
    registry.fixture(many);
    EXPECT_EQ(registry.visible().size(), 25u);
    const QJsonArray limited = registry.wire();
    ASSERT_EQ(limited.size(), 20);
    EXPECT_EQ(limited[0].toObject()["id"].toString(), "j24");

    // Jobs equal in rank and in `since` (found in one tick) keep one order, whatever the
    // table's own order: they do not trade places from one read or run to the next.
    std::vector<Job> together;
    for (const char* id : {"c", "a", "d", "b"})
        together.push_back(makeJob(id, Job::running(), id, 3, t0));
    registry.fixture(together);
    // Ties are broken by ascending id.
    EXPECT_EQ(ids(registry.visible()), (QStringList{"a", "b", "c", "d"}));
}

TEST(JobRegistry, TickPollsInOrderAndEachDetectorSeesTheOnesBefore) {
    // The detectors are polled in the order given to the constructor.
    auto exact = std::make_shared<ScriptedDetector>("exact:a", true);
    auto generic = std::make_shared<ScriptedDetector>("facts:b", false);
    JobRegistry registry({exact, generic});
    Calls calls;
    registry.setOnChange(calls.callback());

    exact->next = {JobUpdate::upsert(makeJob("e", Job::running(), "path:/w", 3))};
    Job guessed = makeJob("g", Job::needsYou(Job::Reason::blocked), "path:/w/sub", 1);
    guessed.machine.clear();
    generic->next = {JobUpdate::upsert(guessed)};
    registry.tick(t0);

    // The exact detector, polled first, sees an empty table. The generic one sees the job just
    // added, with the same now that tick got.
    EXPECT_EQ(exact->seenIds, QStringList{});
    EXPECT_EQ(generic->seenIds, QStringList{"e"});
    EXPECT_EQ(generic->seenNow, t0);
    // The generic detector's blocked state is dropped. Its empty machine is filled with
    // MachineIdentity::machineID(), while a machine that a detector set is kept.
    EXPECT_FALSE(registry.jobs().at("g").state.has_value());
    EXPECT_EQ(registry.jobs().at("g").machine, MachineIdentity::machineID());
    EXPECT_FALSE(MachineIdentity::machineID().isEmpty());
    EXPECT_EQ(registry.jobs().at("e").machine, "m") << "a detector's own machine stays";
    // Only "e" fires: "g" has no state after the drop and is also hidden by the higher-priority
    // "e" on its parent folder.
    ASSERT_EQ(calls.list.size(), 1u);
    EXPECT_EQ(calls.list[0].second.id, "e");
}

TEST(JobRegistry, FixtureKeepsTheFirstOfARepeatedIdAndSetJobsIsQuietWhenEqual) {
    JobRegistry registry;
    Calls calls;
    registry.setOnChange(calls.callback());
    int changes = 0;
    QObject::connect(&registry, &JobRegistry::jobsChanged, [&] { ++changes; });

    Job first = makeJob("a", Job::running());
    Job second = makeJob("a", Job::done());
    // fixture keeps the first of two jobs with one id and fires no change callback, but emits
    // jobsChanged once.
    registry.fixture({first, second});
    EXPECT_EQ(registry.jobs().at("a").state, Job::running());
    EXPECT_TRUE(calls.list.empty());
    EXPECT_EQ(changes, 1);

    // Setting an equal table and a tick with nothing to prune emit no further jobsChanged.
    registry.setJobs(registry.jobs());
    registry.tick(t0); // no detectors, nothing to prune
    EXPECT_EQ(changes, 1);
}

TEST(JobRegistry, StartPollsAtOnceAndOnItsTimerUnlessInert) {
    auto detector = std::make_shared<ScriptedDetector>("exact:a", true);
    {
        // With Runtime::inert set when start is called, nothing is scheduled: after inert is
        // cleared and events run, there are still no polls and isRunning is false.
        Runtime::inert = true;
        JobRegistry registry({detector});
        registry.start(0.02);
        Runtime::inert = false;
        QCoreApplication::processEvents();
        EXPECT_EQ(detector->polls, 0);
        EXPECT_FALSE(registry.isRunning());
    }
    // One detector serves both registries, so polls counts across them; the first registry is
    // destroyed at the end of the block above.
    JobRegistry registry({detector});
    registry.start(0.02);
    // start polls once synchronously, before any event processing.
    EXPECT_EQ(detector->polls, 1);
    EXPECT_TRUE(registry.isRunning());
    QElapsedTimer clock;
    clock.start();
    // Waits up to 5 s of event processing for the timer to give at least two more polls.
    while (detector->polls < 3 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(detector->polls, 3);
}
