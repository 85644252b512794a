#pragma once
// Claude Code sessions, followed exactly from the events its hooks drop into the spool: a
// prompt, a tool run, a permission request, a notification that a question waits, the end of
// a turn, an API error, the end of the session.

#include "jobs/SpoolDetector.h"

#include <optional>
#include <QJsonObject>

class ClaudeCodeHooks : public SpoolDetector {
public:
    // Takes the "claude" events and applies them in order, each seeing what the ones before
    // it did.
    explicit ClaudeCodeHooks(std::shared_ptr<HookSpool> spool)
        : SpoolDetector(std::move(spool), QStringLiteral("claude"),
                        QStringLiteral("exact:claude-code"), &apply, Table::updated,
                        {{QStringLiteral("session_id"), HookSpool::maxIdentifierLength},
                         {QStringLiteral("cwd"), HookSpool::maxFolderLength}},
                        {QStringLiteral("hook_event_name"), QStringLiteral("tool_name"),
                         QStringLiteral("notification_type"), QStringLiteral("background_tasks")}) {
    }

    // One event against a job table; none when the event is not one this detector acts on.
    static std::optional<JobUpdate> apply(const QJsonObject& payload, const QDateTime& at,
                                          const JobTable& jobs);
};
