/*
 * Turns the model's per-agent hook states into the settings row's text: a word per agent joined
 * into one line, the one button the states call for, and a hint for agents not yet on the
 * computer. `make` builds the row from a known status, `reading` stands in until the states have
 * been read, and `of` picks between them by `hooksRead()`.
 */
#include "ui/settings/model/AgentHooksRowModel.h"

#include "app/AppModel.h"
#include "jobs/HookKits.h"
#include "jobs/JobTitles.h"

#include <QStringList>

const QString AgentHooksRowModel::explanation = QStringLiteral(
    "Adds a small hook to Claude Code's and Codex's own settings, so the app knows the moment "
    "one waits for your approval or finishes. Without it, agents show only what can be "
    "measured: how long they run, their CPU and memory. Your existing hooks stay; the files are "
    "backed up first.");

std::optional<QString> AgentHooksRowModel::word(const AgentHooks::State& state,
                                                const QString& name) {
    // States are checked as off, then on, then blocked; any other state gets no word, and `line`
    // then leaves that agent out. A blocked state with advice reads "N: reason; advice".
    if (isNotInstalled(state)) return name + QStringLiteral(": off");
    if (isInstalled(state)) return name + QStringLiteral(": on");
    if (const AgentHooks::Blocked* blocked = blockedState(state)) {
        QString word = name + QStringLiteral(": ") + blocked->reason;
        if (!blocked->advice.isEmpty()) word += QStringLiteral("; ") + blocked->advice;
        return word;
    }
    return std::nullopt;
}

QString AgentHooksRowModel::line(const AgentHooks::Status& status) {
    QStringList words;
    for (const HookKit* kit : HookKits::all())
        if (auto w = word(status.of(kit->agent()), kit->name())) words << *w;
    // Reached only when no agent produced a word.
    if (words.isEmpty())
        return QStringLiteral("Neither Claude Code nor Codex is set up on this computer");
    return words.join(QStringLiteral(" \u00B7 "));
}

std::optional<AgentHooksRowModel::Button>
AgentHooksRowModel::button(const AgentHooks::Status& status) {
    // Remove wins: with one agent hooked and another only installable, the button reads Remove.
    if (status.anyInstalled()) return Button::remove;
    if (status.anyNotInstalled()) return Button::setUp;
    return std::nullopt;
}

QString AgentHooksRowModel::label(Button button) {
    return button == Button::remove ? QStringLiteral("Remove") : QStringLiteral("Set Up");
}

AgentHooksRowModel::Folders AgentHooksRowModel::folders(const AgentHooks& hooks) {
    Folders out;
    for (const HookKit* kit : hooks.kits())
        out[kit->agent()] = JobTitles::homeRelative(hooks.folder(kit->agent()));
    return out;
}

std::optional<QString> AgentHooksRowModel::setUpHint(const AgentHooks::Status& status,
                                                     const Folders& folders) {
    // The hint only explains a missing button, so any button suppresses it.
    if (button(status)) return std::nullopt;
    QStringList names, paths;
    const HookKit::Place byDefault{QStringLiteral("~"), {}};
    for (const HookKit* kit : HookKits::all()) {
        // Only absent agents are named; the others already show in the status line.
        if (!isAbsent(status.of(kit->agent()))) continue;
        names << kit->name();
        const auto folder = folders.find(kit->agent());
        // An agent missing from `folders` falls back to the kit's own default place under "~".
        paths << (folder != folders.end() ? folder->second : kit->folder(byDefault));
    }
    if (names.isEmpty()) return std::nullopt;
    const QString where = QStringLiteral(" (") + paths.join(QStringLiteral(", ")) +
                          QStringLiteral(") the first time ");
    if (names.size() == 1)
        return names[0] + QStringLiteral(" makes its settings folder") + where +
               QStringLiteral("it runs. Set Up appears here once it does.");
    // Three names A, B, C join as "A, B and C"; two join as "A and B".
    const QString all = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                        QStringLiteral(" and ") + names.last();
    return all + QStringLiteral(" each make their settings folder") + where +
           QStringLiteral("they run. Set Up appears here once one does.");
}

const QString AgentHooksRowModel::readingLine =
    QStringLiteral("Reading the agents' settings\u2026");

AgentHooksRowModel AgentHooksRowModel::make(const AgentHooks::Status& status, bool compact,
                                            const Folders& folders) {
    AgentHooksRowModel m;
    m.statusLine = line(status);
    m.action = button(status);
    // A compact row keeps only its title, status line and button.
    if (!compact) m.hint = setUpHint(status, folders);
    if (!compact) m.paragraph = explanation;
    return m;
}

AgentHooksRowModel AgentHooksRowModel::reading(bool compact) {
    AgentHooksRowModel m;
    m.statusLine = readingLine;
    if (!compact) m.paragraph = explanation;
    return m;
}

AgentHooksRowModel AgentHooksRowModel::of(const AppModel& model, bool compact,
                                          const Folders& folders) {
    // Until the first read finishes this gives the reading row, and after that the row for the
    // current states.
    return model.hooksRead() ? make(model.hooks(), compact, folders) : reading(compact);
}

void AgentHooksRowModel::reread(AppModel& model) {
    model.rereadHooks();
}
