/*
 * Checks Job's JSON wire form, its state words and display ranks, the usage fact's text, the word
 * round-trips of its enums, and that equality and qHash see every field. The helpers at() and
 * sample() build one fixed UTC job that most tests start from and then edit. wire() is the output
 * checked throughout: times are written as whole seconds, and unset or non-finite numbers are left
 * out. The last test pairs each field with one edit and requires a hash not seen before, so a
 * field left out of equality or of the hash fails there.
 */
#include "jobs/Job.h"

#include <functional>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <set>

namespace {

// Times are built in UTC from milliseconds, so the expected whole-second values below do not
// depend on the machine's time zone.
QDateTime at(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Sets the seven always-written fields, and also machine, dedupeKey, priority, pid and detector,
// which the wire tests expect never to appear.
Job sample() {
    Job job;
    job.id = "claude:s1";
    job.source = "Claude Code";
    job.title = "storefront";
    job.kind = Job::Kind::agent;
    // 2,000,000,000,900 ms is 2,000,000,000 s and 900 ms, so rounding would give 2,000,000,001
    // where truncation gives 2,000,000,000.
    job.startedAt = at(2'000'000'000'900); // 0.9 s past a whole second
    job.since = at(2'000'000'060'000);
    job.dedupeKey = "path:/x";
    job.priority = 3;
    job.pid = 42;
    job.machine = "m1";
    job.detector = "exact:claude-code";
    return job;
}

} // namespace

TEST(Job, WireOfAMinimalJobHasOnlyTheAlwaysKeys) {
    const QJsonObject w = sample().wire();
    // QJsonObject keys come back sorted, so this is the exact key set: with no state and no
    // optional number set on the sample, none of those keys appear.
    EXPECT_EQ(QStringList(w.keys()),
              (QStringList{"facts", "id", "kind", "since", "source", "startedAt", "title"}));
    EXPECT_EQ(w["startedAt"].toInteger(), 2'000'000'000); // fraction dropped, not rounded
    EXPECT_TRUE(w["startedAt"].isDouble());
    // 60,000 ms after the sample's base time gives exactly 60 s more.
    EXPECT_EQ(w["since"].toInteger(), 2'000'000'060);
    EXPECT_EQ(w["kind"].toString(), "agent");
    EXPECT_TRUE(w["facts"].isArray());
    // facts is written even when there are none, as an empty array.
    EXPECT_TRUE(w["facts"].toArray().isEmpty());
    // The integers stay integers in the JSON text.
    const QByteArray text = QJsonDocument(w).toJson(QJsonDocument::Compact);
    // Compact text is checked so the seconds appear as plain digits right after the key.
    EXPECT_TRUE(text.contains("\"startedAt\":2000000000")) << text.constData();
}

TEST(Job, WireOfAFullJob) {
    Job job = sample();
    job.kind = Job::Kind::export_;
    // A needs-you state writes two keys, state and reason.
    job.state = Job::needsYou(Job::Reason::blocked);
    job.sourceID = "com.adobe.ame.application";
    job.detail = "~/Movies";
    // This is 500 ms past a whole second, so endedAt also truncates, to 2,000,000,100.
    job.endedAt = at(2'000'000'100'500);
    job.progress = 0.25;
    job.output = "/Users/x/Movies/a.mp4";
    job.cpu = 12.5;
    job.gb = 2.25;
    job.note = "Why";
    job.offer = Job::Offer::exactAgentStatus;
    job.personAway = true;
    job.facts = {{Job::Fact::Kind::preventingSleep, "Preventing sleep since 10:00", at(1'000)},
                 {Job::Fact::Kind::file, "a.mp4 · 4.2 GB", std::nullopt}};
    const QJsonObject w = job.wire();
    EXPECT_EQ(w["state"].toString(), "needs-you");
    EXPECT_EQ(w["reason"].toString(), "blocked");
    EXPECT_EQ(w["kind"].toString(), "export");
    EXPECT_EQ(w["sourceID"].toString(), "com.adobe.ame.application");
    EXPECT_EQ(w["detail"].toString(), "~/Movies");
    EXPECT_EQ(w["endedAt"].toInteger(), 2'000'000'100);
    EXPECT_DOUBLE_EQ(w["progress"].toDouble(), 0.25);
    EXPECT_EQ(w["output"].toString(), "/Users/x/Movies/a.mp4");
    // cpu 12.5 comes out as the whole number 13, while gb 2.25 keeps one decimal and becomes 2.3.
    EXPECT_EQ(w["cpu"].toInteger(), 13);
    EXPECT_DOUBLE_EQ(w["gb"].toDouble(), 2.3);
    EXPECT_EQ(w["note"].toString(), "Why");
    EXPECT_EQ(w["offer"].toString(), "exactAgentStatus");
    // These fields are all set on the job, yet none is written to the wire.
    for (const char* hidden : {"machine", "personAway", "dedupeKey", "priority", "pid", "detector"})
        EXPECT_FALSE(w.contains(hidden)) << hidden;
    const QJsonArray facts = w["facts"].toArray();
    ASSERT_EQ(facts.size(), 2);
    // A fact's date is written in seconds (1,000 ms gives 1), and a fact without a date has no at
    // key.
    EXPECT_EQ(facts[0].toObject(), (QJsonObject{{"kind", "preventingSleep"},
                                                {"text", "Preventing sleep since 10:00"},
                                                {"at", 1}}));
    EXPECT_EQ(facts[1].toObject(), (QJsonObject{{"kind", "file"}, {"text", "a.mp4 · 4.2 GB"}}));
}

TEST(Job, StateWordsRanksAndReasons) {
    struct Case {
        std::optional<Job::State> state;
        const char* word; // nullptr: none
        int rank;
    };
    // needs-you ranks 0 whatever its reason; failed and stuck share 1, and done and cancelled
    // share 4. A job with no state ranks 3, between running and the finished states, and has no
    // state word.
    const Case cases[] = {
        {Job::needsYou(Job::Reason::permission), "needs-you", 0},
        {Job::needsYou(Job::Reason::input), "needs-you", 0},
        {Job::failed(), "failed", 1},
        {Job::stuck(), "stuck", 1},
        {Job::running(), "running", 2},
        {std::nullopt, nullptr, 3},
        {Job::done(), "done", 4},
        {Job::cancelled(), "cancelled", 4},
    };
    for (const Case& c : cases) {
        Job job = sample();
        job.state = c.state;
        EXPECT_EQ(job.stateWord(), c.word ? std::optional<QString>(c.word) : std::nullopt);
        EXPECT_EQ(job.displayRank(), c.rank) << (c.word ? c.word : "none");
        // reason is written exactly when the state is needs-you, and for no other state.
        EXPECT_EQ(job.wire().contains("reason"), Job::isNeedsYou(c.state));
    }
    // The reason takes part in State equality, so two needs-you states differ by reason alone.
    EXPECT_NE(Job::needsYou(Job::Reason::permission), Job::needsYou(Job::Reason::input));
    EXPECT_EQ(Job::needsYou(Job::Reason::input), Job::needsYou(Job::Reason::input));
}

TEST(Job, UsageFactText) {
    struct Case {
        double seconds;
        std::optional<double> cpu, gb;
        const char* text;
    };
    // Seconds are truncated and clamped at zero (59.9 gives 59s, -5 gives 0s), 60 s shows as 1m,
    // and 3720 s shows as 1h 2m. CPU rounds to a whole percent (0.5 gives 1, 148.6 gives 149). GB
    // always shows one decimal (12.0 stays 12.0 GB). A missing part is left out together with its
    // separator.
    const Case cases[] = {
        {3720, 148.6, 2.34, "Running 1h 2m · CPU 149% · 2.3 GB"},
        {59.9, std::nullopt, std::nullopt, "Running 59s"},
        {60, std::nullopt, std::nullopt, "Running 1m"},
        {20, std::nullopt, std::nullopt, "Running 20s"},
        {-5, std::nullopt, std::nullopt, "Running 0s"},
        {600, 3, 1.6, "Running 10m · CPU 3% · 1.6 GB"},
        {60, 40, 0.9, "Running 1m · CPU 40% · 0.9 GB"},
        {7500, 3, 1.6, "Running 2h 5m · CPU 3% · 1.6 GB"},
        {10, 0.5, std::nullopt, "Running 10s · CPU 1%"},
        {10, std::nullopt, 12.0, "Running 10s · 12.0 GB"},
    };
    for (const Case& c : cases) {
        const Job::Fact fact = Job::Fact::usage(c.seconds, c.cpu, c.gb);
        EXPECT_EQ(fact.text, QString::fromUtf8(c.text));
        EXPECT_EQ(fact.kind, Job::Fact::Kind::usage);
        // Usage facts carry no date.
        EXPECT_FALSE(fact.at.has_value());
    }
}

// NaN and infinity have no JSON form, so these fields are left out rather than written.
TEST(Job, NonFiniteNumbersStayOutOfTheWire) {
    Job job = sample();
    job.cpu = std::numeric_limits<double>::quiet_NaN();
    job.gb = std::numeric_limits<double>::infinity();
    job.progress = std::numeric_limits<double>::quiet_NaN();
    const QJsonObject w = job.wire();
    EXPECT_FALSE(w.contains("cpu"));
    EXPECT_FALSE(w.contains("gb"));
    EXPECT_FALSE(w.contains("progress"));
}

TEST(Job, EveryStoredWordDecodesBackAndNothingElseDoes) {
    // Each list is in enum order: index i converted to the enum must give word i, and word i must
    // decode back to that enum.
    const QStringList kinds{"agent", "export", "build", "upload", "process", "custom"};
    for (int i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(Job::kindWord(Job::Kind(i)), kinds[i]);
        EXPECT_EQ(Job::kindFromWord(kinds[i]), Job::Kind(i)) << kinds[i].toStdString();
    }
    const QStringList reasons{"permission", "input", "blocked"};
    for (int i = 0; i < reasons.size(); ++i) {
        EXPECT_EQ(Job::reasonWord(Job::Reason(i)), reasons[i]);
        EXPECT_EQ(Job::reasonFromWord(reasons[i]), Job::Reason(i)) << reasons[i].toStdString();
    }
    const QStringList facts{"preventingSleep", "stoppedPreventingSleep", "file", "usage", "exited"};
    for (int i = 0; i < facts.size(); ++i) {
        EXPECT_EQ(Job::factKindWord(Job::Fact::Kind(i)), facts[i]);
        EXPECT_EQ(Job::factKindFromWord(facts[i]), Job::Fact::Kind(i)) << facts[i].toStdString();
    }
    // The case names, not a C++ spelling or another case.
    for (const char* other : {"export_", "Agent", "", "needs-you", "preventing_sleep"}) {
        // Each decoder returns an empty optional for all of these: a trailing-underscore name,
        // wrong capitals, an empty word, a state word and a snake-case name.
        EXPECT_FALSE(Job::kindFromWord(other)) << other;
        EXPECT_FALSE(Job::reasonFromWord(other)) << other;
        EXPECT_FALSE(Job::factKindFromWord(other)) << other;
    }
}

TEST(Job, EqualJobsHashAlikeAndEachFieldCounts) {
    Job base;
    base.id = "claude:s1";
    base.source = "Claude Code";
    base.startedAt = base.since = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    base.facts = {{Job::Fact::Kind::file, "a.mov", std::nullopt}};
    const Job copy = base;
    // A copy hashes the same as its source under the same seed, 7.
    EXPECT_EQ(qHash(copy, 7), qHash(base, 7));

    // One change per field that equality compares, each giving another hash.
    const std::vector<std::pair<const char*, std::function<void(Job&)>>> changes{
        {"machine", [](Job& j) { j.machine = "m"; }},
        {"sourceID", [](Job& j) { j.sourceID = ""; }},
        {"detail", [](Job& j) { j.detail = "d"; }},
        {"kind", [](Job& j) { j.kind = Job::Kind::build; }},
        {"state", [](Job& j) { j.state = Job::needsYou(Job::Reason::permission); }},
        {"reason", [](Job& j) { j.state = Job::needsYou(Job::Reason::input); }},
        {"fact text", [](Job& j) { j.facts[0].text = "b.mov"; }},
        {"fact date", [](Job& j) { j.facts[0].at = j.since; }},
        {"endedAt", [](Job& j) { j.endedAt = j.since; }},
        {"since", [](Job& j) { j.since = j.since.addSecs(1); }},
        {"progress", [](Job& j) { j.progress = 0.5; }},
        {"output", [](Job& j) { j.output = "/x"; }},
        {"cpu", [](Job& j) { j.cpu = 1; }},
        {"gb", [](Job& j) { j.gb = 1; }},
        {"note", [](Job& j) { j.note = "n"; }},
        {"personAway", [](Job& j) { j.personAway = true; }},
        {"offer", [](Job& j) { j.offer = Job::Offer::exactAgentStatus; }},
        {"dedupeKey", [](Job& j) { j.dedupeKey = "path:/x"; }},
        {"priority", [](Job& j) { j.priority = 3; }},
        {"pid", [](Job& j) { j.pid = 0; }},
        {"detector", [](Job& j) { j.detector = "exact:codex"; }},
    };
    // The set starts with the base hash, and insert's second is false on any repeat. Each edit
    // must therefore give a hash that differs from the base and from every earlier edit.
    std::set<size_t> hashes{qHash(base, 7)};
    for (const auto& [field, change] : changes) {
        Job changed = base;
        change(changed);
        ASSERT_NE(changed, base) << field;
        EXPECT_TRUE(hashes.insert(qHash(changed, 7)).second) << field;
    }
}
