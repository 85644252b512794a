#include "ui/settings/model/AgentHooksRowModel.h"

#include "app/AppModel.h"
#include "platform/Runtime.h"

#include <QStringList>

const QString AgentHooksRowModel::explanation = QStringLiteral(
    "Adds a small hook to Claude Code's and Codex's own settings, so the app knows the moment "
    "one waits for your approval or finishes. Without it, agents show only what can be "
    "measured: how long they run, their CPU and memory. Your existing hooks stay; the files are "
    "backed up first.");

std::optional<QString> AgentHooksRowModel::word(const AgentHooks::State& state,
                                                const QString& name) {
    if (isNotInstalled(state)) return name + QStringLiteral(": off");
    if (isInstalled(state)) return name + QStringLiteral(": on");
    if (const AgentHooks::Blocked* blocked = blockedState(state))
        return name + QStringLiteral(": ") + blocked->reason;
    return std::nullopt;
}

QString AgentHooksRowModel::line(const AgentHooks::Status& status) {
    QStringList words;
    if (auto w = word(status.claude, QStringLiteral("Claude Code"))) words << *w;
    if (auto w = word(status.codex, QStringLiteral("Codex"))) words << *w;
    if (words.isEmpty())
        return QStringLiteral("Neither Claude Code nor Codex is set up on this computer");
    return words.join(QStringLiteral(" \u00B7 "));
}

std::optional<AgentHooksRowModel::Button>
AgentHooksRowModel::button(const AgentHooks::Status& status) {
    if (isInstalled(status.claude) || isInstalled(status.codex)) return Button::remove;
    if (isNotInstalled(status.claude) || isNotInstalled(status.codex)) return Button::setUp;
    return std::nullopt;
}

QString AgentHooksRowModel::label(Button button) {
    return button == Button::remove ? QStringLiteral("Remove") : QStringLiteral("Set Up");
}

AgentHooksRowModel AgentHooksRowModel::make(const AgentHooks::Status& status, bool compact) {
    AgentHooksRowModel m;
    m.statusLine = line(status);
    m.action = button(status);
    if (!compact) m.paragraph = explanation;
    return m;
}

void AgentHooksRowModel::reread(AppModel& model) {
    if (Runtime::inert.load()) return;
    const AgentHooks live = AgentHooks::live();
    model.setHooks(AgentHooks::Status{live.claudeState(), live.codexState()});
}
