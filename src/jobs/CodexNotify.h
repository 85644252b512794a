#pragma once
// Codex threads, from the one notification Codex sends when a turn completes.

#include "jobs/SpoolDetector.h"

#include <optional>
#include <QJsonObject>

class CodexNotify : public SpoolDetector {
public:
    explicit CodexNotify(std::shared_ptr<HookSpool> spool)
        : SpoolDetector(std::move(spool), QStringLiteral("codex")) {}

    QString name() const override { return QStringLiteral("exact:codex"); }

    // Takes the "codex" events; each is applied to the table as the registry passed it.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

    // One notification; none unless it is a completed turn of a named thread.
    static std::optional<JobUpdate> apply(const QJsonObject& payload, const QDateTime& at,
                                          const JobTable& jobs);
};
