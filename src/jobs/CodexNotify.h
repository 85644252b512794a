#pragma once
// Codex threads, from the one notification Codex sends when a turn completes.

#include "jobs/SpoolDetector.h"

#include <optional>
#include <QJsonObject>

class CodexNotify : public SpoolDetector {
public:
    // Takes the "codex" events; each is applied to the table as the registry passed it. Its
    // jobs are done from the start, so the ending of gone sessions only matters should that
    // ever change.
    explicit CodexNotify(std::shared_ptr<HookSpool> spool)
        : SpoolDetector(std::move(spool), QStringLiteral("codex"), QStringLiteral("exact:codex"),
                        &apply, Table::passed,
                        {{QStringLiteral("thread-id"), HookSpool::maxIdentifierLength},
                         {QStringLiteral("cwd"), HookSpool::maxFolderLength}},
                        {QStringLiteral("type")}) {}

    // One notification; none unless it is a completed turn of a named thread.
    static std::optional<JobUpdate> apply(const QJsonObject& payload, const QDateTime& at,
                                          const JobTable& jobs);
};
