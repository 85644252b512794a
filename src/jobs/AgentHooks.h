#pragma once
// Connects the hook agents (Claude Code and Codex, see `HookKits`) to this program: writes the
// hook helper into the support folder, has every agent's kit register it in that agent's
// settings, tells whether the hooks are installed, and removes them.
//
// No state is kept: every question is answered by reading the files again. What differs from
// one agent to the next lives in its kit; this class only walks the list.

#include "jobs/HookKit.h"

#include <initializer_list>
#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class AgentHooks {
public:
    using Blocked = HookKit::Blocked;
    using NotInstalled = HookKit::NotInstalled;
    using Installed = HookKit::Installed;
    using Absent = HookKit::Absent;
    using State = HookKit::State;
    using Report = HookKit::Report;

    // The state of each hook agent, by the agent's catalogue id ("claude", "codex").
    class Status {
    public:
        struct Entry {
            QString agent;
            State state;
            bool operator==(const Entry&) const = default;
        };

        Status() = default;
        Status(std::initializer_list<Entry> entries);

        // An agent this status does not hold is absent.
        const State& of(const QString& agent) const;
        void set(const QString& agent, State state);
        // In the order they were first set (the kit list's, when read from the files).
        const std::vector<Entry>& entries() const { return entries_; }
        bool anyInstalled() const;
        bool anyNotInstalled() const;

        // Equal when every agent has the same state, one not held counting as absent.
        bool operator==(const Status& other) const;

    private:
        std::vector<Entry> entries_;
    };

    // What install and remove give back: a report, or the error that stopped them (the
    // report built so far is dropped then).
    struct Outcome {
        std::optional<Report> report;
        QString error;
        explicit operator bool() const { return report.has_value(); }
    };

    static inline const QString& marker = HookKit::marker;
    static const QString helperScript;

    // `codexHome` absent means ".codex" in `home`.
    AgentHooks(QString home, std::optional<QString> codexHome);
    // Any place and list of kits (the ones of `HookKits::all()` unless a test says otherwise).
    AgentHooks(HookKit::Place place, std::vector<const HookKit*> kits);

    // The current user's home, and each agent's folder variable (CODEX_HOME) when it is set
    // and not empty.
    static AgentHooks live();

    const QString& home() const { return place_.home; }
    std::optional<QString> codexHome() const;
    const HookKit::Place& place() const { return place_; }
    const std::vector<const HookKit*>& kits() const { return kits_; }

    QString supportFolder() const { return place_.supportFolder(); }
    QString spoolFolder() const { return place_.spoolFolder(); }
    QString helperPath() const { return place_.helperPath(); }
    QString command(const QString& agent) const { return place_.command(agent); }

    // One agent's settings folder, settings file and state, by its catalogue id; an agent
    // without a kit has no files and is absent.
    QString folder(const QString& agent) const;
    QString settingsFile(const QString& agent) const;
    State state(const QString& agent) const;
    // Every kit's state, read in the list's order.
    Status status() const;

    // Writes the helper and installs into every agent that is `NotInstalled`.
    Outcome install(const QDateTime& now) const;
    // Removes our entries from every agent that is `Installed` and deletes the helper, unless
    // an agent's settings still name it or cannot be read; the reasons of those agents' files
    // (when they are blocked) go into the report's `blocked`.
    Outcome remove(const QDateTime& now) const;
    // The person's install and remove actions: do nothing while the process runs inert, and
    // write a failure as one line, "agent hooks install failed: " (or "agent hooks removal
    // failed: ") and the error, to the system log and to standard error.
    Outcome installReporting(const QDateTime& now) const;
    Outcome removeReporting(const QDateTime& now) const;

    // (Re)writes the helper script with mode 0755, and the support and spool folders with mode
    // 0700 (a link at the spool's path is replaced by a folder; one at the support folder's is
    // followed, its target's mode left as it is). Absent on success, else the error's
    // description.
    std::optional<QString> writeHelper() const;
    // Rewrites a helper that is there but is not this version's (an earlier version installed
    // it); creates none. Absent when nothing was to be done or it was done, else the error.
    std::optional<QString> updateHelper() const;
    // Gives existing support and spool folders mode 0700 (creates nothing): they hold raw
    // hook events (prompts, tool input). A link at either path keeps what it names as it is.
    void protectFolders() const;

private:
    const HookKit* kit(const QString& agent) const;

    HookKit::Place place_;
    std::vector<const HookKit*> kits_;
};
