#pragma once
// Claude Code sessions, followed exactly from the events its hooks drop into the spool: a
// prompt, a tool run, a permission request, a notification that a question waits, the end of
// a turn, an API error, the end of the session.

#include "jobs/SpoolDetector.h"

#include <optional>
#include <QJsonObject>

class ClaudeCodeHooks : public SpoolDetector {
public:
    explicit ClaudeCodeHooks(std::shared_ptr<HookSpool> spool)
        : SpoolDetector(std::move(spool), QStringLiteral("claude")) {}

    QString name() const override { return QStringLiteral("exact:claude-code"); }

    // Takes the "claude" events and applies them in order, each seeing what the ones before
    // it did.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

    // One event against a job table; none when the event is not one this detector acts on.
    static std::optional<JobUpdate> apply(const QJsonObject& payload, const QDateTime& at,
                                          const JobTable& jobs);
};
