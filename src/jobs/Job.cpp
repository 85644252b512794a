/*
 * Gives a job its text forms: the words for each enumeration and the reading back of those words,
 * the dictionary that `wire` sends out, the usage fact's text, the display rank, and the hashes.
 * Each reader of words goes through `fromWord`, which tries the values from 0 up to the last
 * enumerator named in that reader, so the readers depend on the order in which each enumeration
 * declares its values. The hashes take in the same fields that the defaulted equality compares.
 */
#include "jobs/Job.h"

#include "platform/Format.h"

#include <cmath>
#include <limits>
#include <QHash>
#include <QJsonArray>
#include <QStringList>

namespace {

// A middle dot with a space on each side, joining the parts of the usage text.
const QString kSeparator = QStringLiteral(" \u00B7 ");

// Nearest whole number, halves away from zero; kept inside the 64-bit range.
qint64 wholeNumber(double value) {
    // `std::round` sends halves away from zero (149.5 gives 150, -2.5 gives -3). NaN gives 0, and
    // the bound 9.2e18 lies just below 2^63, so the cast never overflows and infinities clamp to
    // the ends.
    const double r = std::round(value);
    if (std::isnan(r)) return 0;
    if (r >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (r <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

} // namespace

Job::Fact Job::Fact::usage(double seconds, std::optional<double> cpu, std::optional<double> gb) {
    QStringList parts{QStringLiteral("Running ") + span(seconds)};
    if (cpu) parts << QStringLiteral("CPU %1%").arg(wholeNumber(*cpu));
    if (gb) parts << QString::asprintf("%.1f GB", *gb);
    return Fact{Kind::usage, parts.join(kSeparator), std::nullopt};
}

QString Job::Fact::span(double seconds) {
    // The negated test sends NaN here as well, and NaN and negatives show as "0s". Fractions are
    // truncated, so 59.9 gives "59s".
    if (!(seconds >= 60)) {
        const qint64 whole = seconds > 0 ? static_cast<qint64>(seconds) : 0;
        return QString::number(whole) + u's';
    }
    return Format::minutes(seconds);
}

std::optional<Job::Reason> Job::reasonOf(const std::optional<State>& state) {
    // Only `NeedsYou` carries a reason; every other state gives none.
    if (!isNeedsYou(state)) return std::nullopt;
    return std::get<NeedsYou>(*state).reason;
}

int Job::displayRank(const std::optional<State>& state) {
    // A job with no state ranks 3, after running jobs and before finished ones.
    if (!state) return 3;
    struct Rank {
        int operator()(const NeedsYou&) const { return 0; }
        int operator()(const Failed&) const { return 1; }
        int operator()(const Stuck&) const { return 1; }
        int operator()(const Running&) const { return 2; }
        int operator()(const Done&) const { return 4; }
        int operator()(const Cancelled&) const { return 4; }
    };
    return std::visit(Rank{}, *state);
}

QString Job::kindWord(Kind kind) {
    switch (kind) {
    case Kind::agent:
        return QStringLiteral("agent");
    case Kind::export_:
        return QStringLiteral("export");
    case Kind::build:
        return QStringLiteral("build");
    case Kind::upload:
        return QStringLiteral("upload");
    case Kind::process:
        return QStringLiteral("process");
    case Kind::custom:
        return QStringLiteral("custom");
    }
    // Every enumerator has its case, so this is reached only by a value outside the enumeration,
    // such as one cast from an integer.
    return {};
}

QString Job::reasonWord(Reason reason) {
    switch (reason) {
    case Reason::permission:
        return QStringLiteral("permission");
    case Reason::input:
        return QStringLiteral("input");
    case Reason::blocked:
        return QStringLiteral("blocked");
    }
    return {};
}

QString Job::factKindWord(Fact::Kind kind) {
    switch (kind) {
    case Fact::Kind::preventingSleep:
        return QStringLiteral("preventingSleep");
    case Fact::Kind::stoppedPreventingSleep:
        return QStringLiteral("stoppedPreventingSleep");
    case Fact::Kind::file:
        return QStringLiteral("file");
    case Fact::Kind::usage:
        return QStringLiteral("usage");
    case Fact::Kind::exited:
        return QStringLiteral("exited");
    }
    return {};
}

namespace {

// The enumeration value whose word is `word`, trying every value from 0 to `last`.
template <typename E, typename WordOf>
std::optional<E> fromWord(const QString& word, E last, WordOf wordOf) {
    // Compares exactly, case included; an empty word matches no value, because no word is empty.
    for (int i = 0; i <= int(last); ++i)
        if (wordOf(E(i)) == word) return E(i);
    return std::nullopt;
}

} // namespace

std::optional<Job::Kind> Job::kindFromWord(const QString& word) {
    return fromWord(word, Kind::custom, &Job::kindWord);
}

std::optional<Job::Reason> Job::reasonFromWord(const QString& word) {
    return fromWord(word, Reason::blocked, &Job::reasonWord);
}

std::optional<Job::Fact::Kind> Job::factKindFromWord(const QString& word) {
    return fromWord(word, Fact::Kind::exited, &Job::factKindWord);
}

qint64 Job::wireSeconds(const QDateTime& date) {
    // Integer division truncates toward zero, which is what the wire form asks for.
    return date.toMSecsSinceEpoch() / 1000;
}

std::optional<QString> Job::stateWord() const {
    if (!state) return std::nullopt;
    struct Word {
        QString operator()(const NeedsYou&) const { return QStringLiteral("needs-you"); }
        QString operator()(const Running&) const { return QStringLiteral("running"); }
        QString operator()(const Done&) const { return QStringLiteral("done"); }
        QString operator()(const Failed&) const { return QStringLiteral("failed"); }
        QString operator()(const Cancelled&) const { return QStringLiteral("cancelled"); }
        QString operator()(const Stuck&) const { return QStringLiteral("stuck"); }
    };
    return std::visit(Word{}, *state);
}

QJsonObject Job::wire() const {
    QJsonObject o;
    // id, source, title, kind, startedAt, since and facts are always written; the other keys
    // appear only when their value is present. machine, personAway, dedupeKey, priority, pid and
    // detector are never written.
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("source"), source);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("kind"), kindWord(kind));
    o.insert(QStringLiteral("startedAt"), wireSeconds(startedAt));
    o.insert(QStringLiteral("since"), wireSeconds(since));
    QJsonArray factList;
    for (const Fact& fact : facts) {
        QJsonObject f;
        f.insert(QStringLiteral("kind"), factKindWord(fact.kind));
        f.insert(QStringLiteral("text"), fact.text);
        if (fact.at) f.insert(QStringLiteral("at"), wireSeconds(*fact.at));
        factList.append(f);
    }
    o.insert(QStringLiteral("facts"), factList);
    if (auto word = stateWord()) o.insert(QStringLiteral("state"), *word);
    // A reason is written only for a needs-you state.
    if (auto reason = reasonOf(state)) o.insert(QStringLiteral("reason"), reasonWord(*reason));
    if (sourceID) o.insert(QStringLiteral("sourceID"), *sourceID);
    if (detail) o.insert(QStringLiteral("detail"), *detail);
    if (endedAt) o.insert(QStringLiteral("endedAt"), wireSeconds(*endedAt));
    // JSON has no place for a number that is not finite; such a value is left out.
    if (progress && std::isfinite(*progress)) o.insert(QStringLiteral("progress"), *progress);
    if (output) o.insert(QStringLiteral("output"), *output);
    // CPU goes out as a whole number and GB rounded to one decimal (2.34 gives 23.4, then 23, then
    // 2.3), matching the usage text.
    if (cpu && std::isfinite(*cpu)) o.insert(QStringLiteral("cpu"), wholeNumber(*cpu));
    if (gb && std::isfinite(*gb)) o.insert(QStringLiteral("gb"), std::round(*gb * 10) / 10);
    if (note) o.insert(QStringLiteral("note"), *note);
    // `Offer` has a single value, which is written as its word.
    if (offer) o.insert(QStringLiteral("offer"), QStringLiteral("exactAgentStatus"));
    return o;
}

namespace {

// Absent values hash apart from every present one.
template <typename T> size_t hashOptional(const std::optional<T>& value, size_t seed) {
    // An absent value hashes a fixed constant with the seed; a present one hashes a true flag
    // ahead of the value.
    if (!value) return qHash(0x9e3779b9u, seed);
    return qHashMulti(seed, true, *value);
}

} // namespace

size_t qHash(const Job::State& state, size_t seed) noexcept {
    const auto reason = Job::reasonOf(state);
    // The variant index tells the alternatives apart, and the reason, or -1 without one, tells
    // apart the needs-you states.
    return qHashMulti(seed, state.index(), reason ? int(*reason) : -1);
}

size_t qHash(const Job::Fact& fact, size_t seed) noexcept {
    return qHashMulti(seed, int(fact.kind), fact.text, hashOptional(fact.at, 0));
}

size_t qHash(const Job& job, size_t seed) noexcept {
    size_t h =
        qHashMulti(seed, job.id, job.machine, job.source, hashOptional(job.sourceID, 0), job.title,
                   hashOptional(job.detail, 0), int(job.kind), hashOptional(job.state, 0));
    // Facts are folded in one by one in order, so two jobs with the same facts in a different
    // order, which are unequal, also hash apart in general.
    h = qHashRange(job.facts.begin(), job.facts.end(), h);
    // An optional field goes through `hashOptional` with seed 0, and its result is folded into the
    // running hash; `offer` is hashed as its integer, or -1 when absent.
    return qHashMulti(h, job.startedAt, hashOptional(job.endedAt, 0), job.since,
                      hashOptional(job.progress, 0), hashOptional(job.output, 0),
                      hashOptional(job.cpu, 0), hashOptional(job.gb, 0), hashOptional(job.note, 0),
                      job.personAway, job.offer ? int(*job.offer) : -1, job.dedupeKey,
                      qint64(job.priority), hashOptional(job.pid, 0), job.detector);
}
