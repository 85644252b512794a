#pragma once
// Connects Claude Code and Codex to this program: writes the hook helper into the support
// folder, registers it in Claude Code's settings.json (seven hook events) and in Codex's
// config.toml (its notify program), tells whether the hooks are installed, and removes them.
//
// Every change to the agents' files is a plain insertion or deletion, so the person's own
// settings, key order, indentation and line ends stay as they were. A file that would not
// change is not rewritten; one that changes is backed up first. No state is kept: every
// question is answered by reading the files again.

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <variant>

class AgentHooks {
public:
    // The agent is present but its settings are in a form this program will not touch.
    struct Blocked {
        QString reason;
        bool operator==(const Blocked&) const = default;
    };
    struct NotInstalled {
        bool operator==(const NotInstalled&) const = default;
    };
    struct Installed {
        bool operator==(const Installed&) const = default;
    };
    // The agent's settings folder does not exist.
    struct Absent {
        bool operator==(const Absent&) const = default;
    };
    using State = std::variant<Blocked, NotInstalled, Installed, Absent>;

    struct Status {
        State claude = Absent{};
        State codex = Absent{};
        bool operator==(const Status&) const = default;
    };

    struct Report {
        QStringList written; // full paths of rewritten files
        QStringList backups; // full paths of the backups kept before rewriting
        QStringList blocked; // reasons of agents left alone
        bool operator==(const Report&) const = default;
    };

    // What install and remove give back: a report, or the error that stopped them (the
    // report built so far is dropped then).
    struct Outcome {
        std::optional<Report> report;
        QString error;
        explicit operator bool() const { return report.has_value(); }
    };

    static const QString marker;       // "tolvenor-agent-event": the helper's file name
    static const QString codexComment; // the comment line above our notify line
    static const QStringList claudeEvents;
    static const QString helperScript;

    static const QString claudeNotPlainJson; // reasons of `Blocked`
    static const QString claudeUnreadable;
    static const QString codexOtherNotify;
    static const QString codexUnreadable;
    static const QString claudeTwoHooks; // two "hooks" keys: an edit would hit the shadowed one
    static const QString claudeHooksNotObject; // "hooks" is an array, null, ...
    static const QString claudeReadOnly;       // no write permission for the owner
    static const QString codexReadOnly;

    // `codexHome` absent means ".codex" in `home`.
    AgentHooks(QString home, std::optional<QString> codexHome);

    // The current user's home, and CODEX_HOME when it is set and not empty.
    static AgentHooks live();

    const QString& home() const { return home_; }
    const std::optional<QString>& codexHome() const { return codexHome_; }

    QString supportFolder() const; // <home>/Library/Application Support/Tolvenor
    QString spoolFolder() const;   // the helper computes the same path from $HOME
    QString helperPath() const;
    QString claudeFolder() const;
    QString claudeSettings() const;
    QString codexFolder() const;
    QString codexConfig() const;

    State claudeState() const;
    State codexState() const;
    Status status() const { return {claudeState(), codexState()}; }

    // Writes the helper and installs into every agent that is `NotInstalled`.
    Outcome install(const QDateTime& now) const;
    // Removes our entries from every agent that is `Installed` and deletes the helper.
    Outcome remove(const QDateTime& now) const;
    // The person's install and remove actions: do nothing while the process runs inert, and
    // write a failure as one line, "agent hooks install failed: " (or "agent hooks removal
    // failed: ") and the error, to the system log and to standard error.
    Outcome installReporting(const QDateTime& now) const;
    Outcome removeReporting(const QDateTime& now) const;

    // (Re)writes the helper script with mode 0755, and the support and spool folders with mode
    // 0700. Absent on success, else the error's description.
    std::optional<QString> writeHelper() const;
    // Gives existing support and spool folders mode 0700 (creates nothing): they hold raw
    // hook events (prompts, tool input).
    void protectFolders() const;

    // The shell command an agent runs: the helper's path in single quotes, quoted for a POSIX
    // shell, a space and the agent name.
    QString command(const QString& agent) const;

    // Text helpers, free of side effects.
    static bool claudeHasOurs(const QJsonObject& settings);
    static std::optional<QString> codexNotifyLine(const QString& text);
    // Adds our group to the seven events; absent when the document does not parse or has no
    // object root.
    static std::optional<QByteArray> addClaude(const QByteArray& text, const QString& command);
    // Removes our hooks again; absent when the document does not parse.
    static std::optional<QByteArray> removeClaude(const QByteArray& text);
    static QString addCodex(const QString& text, const QString& helper);
    static QString removeCodex(const QString& text);

    // The backup of a settings file rewritten at `now`, beside it:
    // "<file>.tolvenor-agent-event-backup-<whole Unix seconds>".
    static QString backupPath(const QString& file, const QDateTime& now);

private:
    struct Failure {
        QString description;
    };

    void installClaude(Report& report, const QDateTime& now) const;
    void installCodex(Report& report, const QDateTime& now) const;
    void removeClaudeFile(Report& report, const QDateTime& now) const;
    void removeCodexFile(Report& report, const QDateTime& now) const;
    void write(const QByteArray& data, const QString& file, Report& report,
               const QDateTime& now) const;

    QString home_;
    std::optional<QString> codexHome_;
};

// Helpers for callers that look at one state.
inline bool isInstalled(const AgentHooks::State& s) {
    return std::holds_alternative<AgentHooks::Installed>(s);
}
inline bool isNotInstalled(const AgentHooks::State& s) {
    return std::holds_alternative<AgentHooks::NotInstalled>(s);
}
inline bool isAbsent(const AgentHooks::State& s) {
    return std::holds_alternative<AgentHooks::Absent>(s);
}
inline const AgentHooks::Blocked* blockedState(const AgentHooks::State& s) {
    return std::get_if<AgentHooks::Blocked>(&s);
}
