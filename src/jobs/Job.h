#pragma once
// One piece of work the person may want to hear about: an agent's turn, an export, a build, an
// upload, another app keeping the machine awake. A plain value, copied and never shared.

#include <cstdint>
#include <map>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <variant>
#include <vector>

struct Job {
    // `export` is a C++ keyword, hence the trailing underscore; the wire word is "export".
    enum class Kind { agent, export_, build, upload, process, custom };

    enum class Reason { permission, input, blocked };

    // The exact state, as the source itself tells it.
    struct NeedsYou {
        Reason reason = Reason::permission;
        bool operator==(const NeedsYou&) const = default;
    };
    struct Running {
        bool operator==(const Running&) const = default;
    };
    struct Done {
        bool operator==(const Done&) const = default;
    };
    struct Failed {
        bool operator==(const Failed&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    struct Stuck {
        bool operator==(const Stuck&) const = default;
    };
    using State = std::variant<NeedsYou, Running, Done, Failed, Cancelled, Stuck>;

    struct Fact {
        enum class Kind { preventingSleep, stoppedPreventingSleep, file, usage, exited };

        Kind kind = Kind::usage;
        QString text;
        std::optional<QDateTime> at;

        bool operator==(const Fact&) const = default;

        // "Running 1h 2m · CPU 149% · 2.3 GB": how long, and what it uses when known.
        static Fact usage(double seconds, std::optional<double> cpu, std::optional<double> gb);
        // "42s" under a minute, else the minutes text ("5m", "1h 2m").
        static QString span(double seconds);
    };

    enum class Offer { exactAgentStatus };

    QString id;
    QString machine;
    QString source;
    std::optional<QString> sourceID;
    QString title;
    std::optional<QString> detail;
    Kind kind = Kind::agent;
    std::optional<State> state;
    std::vector<Fact> facts;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    QDateTime since;
    std::optional<double> progress;
    std::optional<QString> output;
    std::optional<double> cpu;
    std::optional<double> gb;
    std::optional<QString> note;
    bool personAway = false;
    std::optional<Offer> offer;
    QString dedupeKey;
    int64_t priority = 0;
    std::optional<int32_t> pid;
    QString detector;

    bool operator==(const Job&) const = default;

    // State helpers.
    static State needsYou(Reason reason) { return NeedsYou{reason}; }
    static State running() { return Running{}; }
    static State done() { return Done{}; }
    static State failed() { return Failed{}; }
    static State cancelled() { return Cancelled{}; }
    static State stuck() { return Stuck{}; }
    static bool isNeedsYou(const std::optional<State>& state) {
        return state && std::holds_alternative<NeedsYou>(*state);
    }
    static std::optional<Reason> reasonOf(const std::optional<State>& state);
    // Ordering for display, lower first: waiting 0, failed and stuck 1, running 2, facts only
    // 3, done and cancelled 4.
    static int displayRank(const std::optional<State>& state);

    static QString kindWord(Kind kind);
    static QString reasonWord(Reason reason);
    static QString factKindWord(Fact::Kind kind);
    // The words read back; none for any other text (compared exactly).
    static std::optional<Kind> kindFromWord(const QString& word);
    static std::optional<Reason> reasonFromWord(const QString& word);
    static std::optional<Fact::Kind> factKindFromWord(const QString& word);
    // Whole seconds since 1970, fraction dropped toward zero.
    static qint64 wireSeconds(const QDateTime& date);

    // "needs-you", "running", "done", "failed", "cancelled", "stuck"; none without a state.
    std::optional<QString> stateWord() const;
    int displayRank() const { return displayRank(state); }
    // The dictionary form that travels to the phone inside the status snapshot.
    QJsonObject wire() const;
};

// Hashes over every field that equality compares, so equal values hash alike.
size_t qHash(const Job::State& state, size_t seed = 0) noexcept;
size_t qHash(const Job::Fact& fact, size_t seed = 0) noexcept;
size_t qHash(const Job& job, size_t seed = 0) noexcept;

// The registry's job table, keyed by id.
using JobTable = std::map<QString, Job>;
