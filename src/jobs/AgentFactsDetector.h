#pragma once
// Every running agent as a facts-only job: how long it has run, its CPU and its memory. When
// no agent hooks are installed the job also offers to install them, since only the hooks can
// tell exact states. It never sets a state.

#include "jobs/JobDetector.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

class AgentFactsDetector : public JobDetector {
public:
    // One agent workload of the moment.
    struct Group {
        QString key;                        // the workload's identity
        QString title;                      // display title
        std::optional<QString> root;        // root folder of its worktree, when it has one
        double cpu = 0;                     // percent of one core
        double gb = 0;                      // memory in GiB
        std::optional<QDateTime> startedAt; // when its oldest process started

        bool operator==(const Group&) const = default;
    };

    using Groups = std::function<std::vector<Group>()>;
    using OfferExact = std::function<bool()>;

    // `offerExact` left empty offers the hooks always.
    explicit AgentFactsDetector(Groups groups, OfferExact offerExact = {});

    QString name() const override { return QStringLiteral("facts:agents"); }
    bool isExact() const override { return false; }

    void setOfferExact(OfferExact offerExact);

    // Removals of agent jobs whose workload is gone, then one upsert per current group.
    std::vector<JobUpdate> poll(const QDateTime& now, const JobTable& jobs) override;

private:
    Groups groups_;
    OfferExact offerExact_;
};
