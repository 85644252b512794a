#pragma once
// Codex threads, from the one notification Codex sends when a turn completes.

#include "jobs/JobDetector.h"

#include <memory>
#include <optional>
#include <QJsonObject>

class HookSpool;

class CodexNotify : public JobDetector {
public:
    explicit CodexNotify(std::shared_ptr<HookSpool> spool) : spool_(std::move(spool)) {}

    QString name() const override { return QStringLiteral("exact:codex"); }
    bool isExact() const override { return true; }
    const std::shared_ptr<HookSpool>& spool() const { return spool_; }

    // Takes the "codex" events; each is applied to the table as the registry passed it.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

    // One notification; none unless it is a completed turn of a named thread.
    static std::optional<JobUpdate> apply(const QJsonObject& payload, const QDateTime& at,
                                          const JobTable& jobs);

private:
    std::shared_ptr<HookSpool> spool_;
};
