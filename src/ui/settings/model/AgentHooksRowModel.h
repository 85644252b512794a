#pragma once
// The agent hooks row as text: one status word per agent, the button the states call for, and
// the explanation. The row itself keeps nothing: the states are the model's.

#include "jobs/AgentHooks.h"

#include <map>
#include <optional>
#include <QString>

class AppModel;

struct AgentHooksRowModel {
    enum class Button { remove, setUp };

    QString title = QStringLiteral("Exact agent status");
    QString statusLine;
    std::optional<Button> action; // the button shown, if any
    // While there is nothing to set up: how an agent not on this computer comes to be, so the
    // person knows why no button shows and when one will. Left out in the compact form.
    std::optional<QString> hint;
    std::optional<QString> paragraph; // left out in the compact form

    bool operator==(const AgentHooksRowModel&) const = default;

    // Each hook agent's settings folder as the person reads it ("~/.claude"), by agent id.
    using Folders = std::map<QString, QString>;
    // The folders of `hooks`, under "~" where they are in the home.
    static Folders folders(const AgentHooks& hooks);

    // An agent missing from `folders` is taken to keep its folder where it does by default.
    static AgentHooksRowModel make(const AgentHooks::Status& status, bool compact,
                                   const Folders& folders = {});

    // "<name>: off", "<name>: on", "<name>: <reason>" (then "; " and what the person can do,
    // when the state says); nothing for an absent agent.
    static std::optional<QString> word(const AgentHooks::State& state, const QString& name);
    // Each hook agent's word in the kits' order (Claude Code's, then Codex's), joined by " · ";
    // the "neither" sentence when all are absent.
    static QString line(const AgentHooks::Status& status);
    // "Remove" while any agent is hooked, else "Set Up" while any could be; else none.
    static std::optional<Button> button(const AgentHooks::Status& status);
    static QString label(Button button);
    // Absent while a button shows or every agent is here: an agent makes its settings folder
    // the first time it runs, and "Set Up" shows from then on.
    static std::optional<QString> setUpHint(const AgentHooks::Status& status,
                                            const Folders& folders);

    // While the states are not known yet (the start reads them off the main thread): a line
    // that says so, and neither a button nor a hint, which would claim a state.
    static AgentHooksRowModel reading(bool compact);
    // The row for the model's states as they are known now.
    static AgentHooksRowModel of(const AppModel& model, bool compact, const Folders& folders = {});

    // Reads every state afresh from the agents' settings into the model, off the main thread,
    // so a change made by hand shows soon after the row is shown again. Nothing while the
    // process runs inert.
    static void reread(AppModel& model);

    static const QString explanation;
    static const QString readingLine;
};
