#pragma once
// The private database of a cloud container: records fetched and saved by name in its default
// zone, queries of one record type, and subscriptions. Every request answers once, on the
// thread that made the container (the main thread), never before the call returns.

#include "platform/CloudRecord.h"
#include "platform/CloudResult.h"
#include "platform/CloudSubscription.h"

#include <functional>
#include <map>
#include <optional>
#include <QString>
#include <vector>

namespace platform {

class CloudDatabase {
public:
    enum class SavePolicy {
        // Fails with code 14 (and the server's copy) when the server holds the record under
        // another change tag than the one saved, a record made here included.
        ifServerRecordUnchanged,
        // The fields sent overwrite the server's whatever its change tag.
        allKeys,
    };

    // The outcome of each record of a modify, keyed by record name: the saved copy with its
    // new change tag, or why that record was not saved.
    using PerRecord = std::map<QString, CloudResult<CloudRecord>>;

    struct Query {
        struct Sort {
            QString field;
            bool ascending = true;
        };
        QString recordType;
        std::optional<Sort> sort;
        int resultsLimit = 0; // 0: no limit
    };

    using RecordDone = std::function<void(const CloudResult<CloudRecord>&)>;
    using ModifyDone = std::function<void(const CloudResult<PerRecord>&)>;
    using QueryDone = std::function<void(const CloudResult<std::vector<CloudRecord>>&)>;
    using SubscriptionDone = std::function<void(const CloudResult<CloudSubscription>&)>;
    using SubscriptionsDone =
        std::function<void(const CloudResult<std::vector<CloudSubscription>>&)>;
    using DeleteDone = std::function<void(const std::optional<CloudError>&)>;

    virtual ~CloudDatabase() = default;

    // The record with that name; code 11 when there is none.
    virtual void fetch(const QString& recordName, RecordDone done) = 0;
    // One record, with the if-server-record-unchanged policy.
    virtual void save(const CloudRecord& record, RecordDone done) = 0;
    // Saves the records with the policy. Atomically, either all are saved or none (the others
    // then fail with code 22). Fails as a whole only when the request could not be made.
    virtual void modify(const std::vector<CloudRecord>& saving, SavePolicy policy, bool atomically,
                        ModifyDone done) = 0;
    // Records of one type, with all their fields, in the sort order, at most the limit.
    virtual void perform(const Query& query, QueryDone done) = 0;
    // Creates or replaces the subscription with that identifier.
    virtual void saveSubscription(const CloudSubscription& subscription, SubscriptionDone done) = 0;
    virtual void fetchAllSubscriptions(SubscriptionsDone done) = 0;
    // Code 11 when there is no such subscription.
    virtual void deleteSubscription(const QString& subscriptionID, DeleteDone done) = 0;
};

} // namespace platform
