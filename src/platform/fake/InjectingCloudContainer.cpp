/*
 * Wraps a cloud container so tests can make its calls fail, lose per-record results, or wait on a
 * test hook before they run. Faults are rules matched by operation and name and used up by count.
 * Each call is logged in calls_, checked by around(), injected() and take(), then answered from a
 * rule or passed to the inner private database. Every answer goes through answer(), which queues
 * it while hold_ is set until releaseHeld(). The shared alive_ flag stops callbacks from touching
 * the wrapper once it is destroyed.
 */
#include "platform/fake/InjectingCloudContainer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace platform {

InjectingCloudContainer::InjectingCloudContainer(std::shared_ptr<CloudContainer> inner)
    : inner_(std::move(inner)), alive_(std::make_shared<bool>(true)) {}

// Pending inner replies, queued answers and hook continuations hold alive_ by shared pointer, so
// setting it false here makes all of them do nothing.
InjectingCloudContainer::~InjectingCloudContainer() {
    *alive_ = false;
}

// Gives a readable message for the listed codes; any other code reads like "Cloud error 7.".
QString InjectingCloudContainer::textFor(int code) {
    switch (code) {
    case CloudError::networkUnavailable:
        return QStringLiteral("The Internet connection appears to be offline.");
    case CloudError::networkFailure:
        return QStringLiteral("The network connection was lost.");
    case CloudError::requestRateLimited:
        return QStringLiteral("Request rate limited.");
    case CloudError::notAuthenticated:
        return QStringLiteral("No iCloud account is signed in.");
    case CloudError::quotaExceeded:
        return QStringLiteral("The iCloud storage quota is exceeded.");
    default:
        return QStringLiteral("Cloud error %1.").arg(code);
    }
}

void InjectingCloudContainer::failOperation(Op op, const CloudError& error,
                                            const QString& recordName, int times) {
    // times is how many matches the rule serves; zero or less never runs out, since take() only
    // counts down positive values.
    Rule r{op, recordName, times, error, std::nullopt, false, {}};
    rules_.push_back(std::move(r));
}

void InjectingCloudContainer::failOperation(Op op, int code, const QString& recordName, int times) {
    failOperation(op, CloudError::service(code, textFor(code)), recordName, times);
}

// Per-record failures are filed under modify, and save takes them too.
void InjectingCloudContainer::failRecord(const QString& recordName, int code, int times) {
    rules_.push_back(Rule{Op::modify, recordName, times, std::nullopt, code, false, {}});
}

// A dropped record is still saved by the inner database; only its entry is removed from the
// result.
void InjectingCloudContainer::dropRecordResult(const QString& recordName, int times) {
    rules_.push_back(Rule{Op::modify, recordName, times, std::nullopt, std::nullopt, true, {}});
}

// before receives the continuation and decides when, or whether, the call goes on.
void InjectingCloudContainer::interpose(Op op, const QString& recordName,
                                        std::function<void(std::function<void()>)> before,
                                        int times) {
    rules_.push_back(
        Rule{op, recordName, times, std::nullopt, std::nullopt, false, std::move(before)});
}

void InjectingCloudContainer::clearFaults() {
    rules_.clear();
    // Also forgets any set account status, so accountStatus asks the inner container again.
    status_.reset();
}

std::optional<InjectingCloudContainer::Rule>
InjectingCloudContainer::take(Op op, const QString& name,
                              const std::function<bool(const Rule&)>& kind) {
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        // kind picks the rule type, so error, per-record, drop and hook rules of one operation
        // never use each other up.
        if (it->op != op || !kind(*it)) continue;
        // An empty rule name matches every name, so a fetch rule with "" fails the next fetch of
        // any record.
        if (!it->name.isEmpty() && it->name != name) continue;
        // Copied before a possible erase invalidates the iterator.
        Rule found = *it;
        // A rule with times 2 serves two matches and is then removed.
        if (it->times > 0 && --it->times == 0) rules_.erase(it);
        return found;
    }
    return std::nullopt;
}

std::optional<CloudError> InjectingCloudContainer::injected(Op op, const QString& name) {
    auto rule = take(op, name, [](const Rule& r) { return r.error.has_value(); });
    if (!rule) return std::nullopt;
    return rule->error;
}

void InjectingCloudContainer::around(Op op, const QString& name, std::function<void()> go) {
    auto rule = take(op, name, [](const Rule& r) { return bool(r.before); });
    if (!rule) return go();
    // The hook may run the continuation later, so it first checks that the wrapper still lives.
    rule->before([alive = alive_, go = std::move(go)] {
        if (*alive) go();
    });
}

void InjectingCloudContainer::answer(std::function<void()> deliver) {
    // While holding, answers wait in arrival order for releaseHeld().
    if (hold_)
        held_.push_back(std::move(deliver));
    else
        deliver();
}

void InjectingCloudContainer::answerLater(std::function<void()> deliver) {
    // Queued onto context_'s thread, so an injected answer is never delivered inside the call that
    // asked for it.
    QMetaObject::invokeMethod(
        &context_,
        [this, alive = alive_, deliver = std::move(deliver)]() mutable {
            if (*alive) answer(std::move(deliver));
        },
        Qt::QueuedConnection);
}

void InjectingCloudContainer::releaseHeld() {
    // Swapped out first, so answers held while these are delivered go to the fresh queue for a
    // later release instead of this loop.
    std::deque<std::function<void()>> now;
    now.swap(held_);
    const auto alive = alive_;
    for (auto& deliver : now) {
        // A delivery may destroy the wrapper; the rest are then dropped, and the local copy of
        // alive_ keeps the flag readable.
        if (!*alive) return;
        deliver();
    }
}

void InjectingCloudContainer::accountStatus(AccountDone done) {
    calls_ << QStringLiteral("accountStatus");
    // An injected error wins, then a set status; only with neither is the inner container asked.
    if (auto error = injected(Op::accountStatus, {}))
        return answerLater([done, e = *error] { done(e); });
    if (status_) return answerLater([done, s = *status_] { done(s); });
    // The inner reply is checked against alive_, then goes through answer() so it can be held.
    inner_->accountStatus([this, alive = alive_, done](const CloudResult<CloudAccountStatus>& r) {
        if (*alive) answer([done, r] { done(r); });
    });
}

void InjectingCloudContainer::fetch(const QString& recordName, RecordDone done) {
    calls_ << QStringLiteral("fetch ") + recordName;
    // The hook runs before the fault checks, so an error rule is used up only if the hook lets the
    // call go on.
    around(Op::fetch, recordName, [this, recordName, done] {
        if (auto error = injected(Op::fetch, recordName))
            return answerLater([done, e = *error] { done(e); });
        inner_->privateDatabase().fetch(
            recordName, [this, alive = alive_, done](const CloudResult<CloudRecord>& r) {
                if (*alive) answer([done, r] { done(r); });
            });
    });
}

void InjectingCloudContainer::save(const CloudRecord& record, RecordDone done) {
    calls_ << QStringLiteral("save ") + record.recordName();
    const QString name = record.recordName();
    around(Op::save, name, [this, record, name, done] {
        if (auto error = injected(Op::save, name))
            return answerLater([done, e = *error] { done(e); });
        // A per-record failure also fails a single save, reported as the call's own error.
        auto perRecord =
            take(Op::modify, name, [](const Rule& r) { return r.recordCode.has_value(); });
        if (perRecord) {
            const CloudError e =
                CloudError::service(*perRecord->recordCode, textFor(*perRecord->recordCode));
            return answerLater([done, e] { done(e); });
        }
        inner_->privateDatabase().save(
            record, [this, alive = alive_, done](const CloudResult<CloudRecord>& r) {
                if (*alive) answer([done, r] { done(r); });
            });
    });
}

void InjectingCloudContainer::modify(const std::vector<CloudRecord>& saving, SavePolicy policy,
                                     bool atomically, ModifyDone done) {
    QStringList names;
    for (const CloudRecord& r : saving)
        names << r.recordName();
    calls_ << QStringLiteral("modify ") + names.join(u',');
    // Hooks for a batch match on the first record's name only; an empty batch uses an empty name.
    const QString first = names.value(0);
    around(Op::modify, first, [this, saving, names, policy, atomically, done] {
        // An error rule on any record fails the whole call; the loop stops at the first match, so
        // later records' rules stay unused.
        for (const QString& name : names) {
            if (auto error = injected(Op::modify, name))
                return answerLater([done, e = *error] { done(e); });
        }
        PerRecord failed;
        QStringList dropped;
        std::vector<CloudRecord> forward;
        for (const CloudRecord& r : saving) {
            const QString& name = r.recordName();
            // A record with a failure rule is kept from the inner database and gets its error in
            // the results.
            if (auto rule = take(Op::modify, name,
                                 [](const Rule& x) { return x.recordCode.has_value(); })) {
                failed.insert_or_assign(
                    name, CloudError::service(*rule->recordCode, textFor(*rule->recordCode)));
                continue;
            }
            // A dropped record is still forwarded; only its result is removed later.
            if (take(Op::modify, name, [](const Rule& x) { return x.dropResult; })) dropped << name;
            forward.push_back(r);
        }
        // In an atomic batch one failure fails the rest: nothing reaches the inner database.
        // Saving A and B with A failing reports A's code and batchRequestFailed for B.
        if (!failed.empty() && atomically) {
            for (const CloudRecord& r : forward)
                failed.insert_or_assign(
                    r.recordName(),
                    CloudError::service(CloudError::batchRequestFailed,
                                        QStringLiteral("Not saved: another record of the "
                                                       "atomic batch failed")));
            // Dropped names are removed here too, so they report no result at all.
            for (const QString& name : dropped)
                failed.erase(name);
            return answerLater([done, failed] { done(failed); });
        }
        inner_->privateDatabase().modify(
            forward, policy, atomically,
            [this, alive = alive_, done, failed, dropped](const CloudResult<PerRecord>& r) {
                if (!*alive) return;
                // A failed inner call is passed on whole, so injected per-record failures are then
                // not reported.
                if (!r.ok()) return answer([done, r] { done(r); });
                PerRecord results = r.value();
                for (const QString& name : dropped)
                    results.erase(name);
                // Injected failures are merged in after the dropped names are removed.
                for (const auto& [name, result] : failed)
                    results.insert_or_assign(name, result);
                answer([done, results] { done(results); });
            });
    });
}

void InjectingCloudContainer::perform(const Query& query, QueryDone done) {
    calls_ << QStringLiteral("perform ") + query.recordType;
    // Queries match rules and hooks by record type.
    around(Op::perform, query.recordType, [this, query, done] {
        if (auto error = injected(Op::perform, query.recordType))
            return answerLater([done, e = *error] { done(e); });
        inner_->privateDatabase().perform(
            query, [this, alive = alive_, done](const CloudResult<std::vector<CloudRecord>>& r) {
                if (*alive) answer([done, r] { done(r); });
            });
    });
}

void InjectingCloudContainer::saveSubscription(const CloudSubscription& subscription,
                                               SubscriptionDone done) {
    const QString id = subscription.subscriptionID;
    calls_ << QStringLiteral("saveSubscription ") + id;
    around(Op::saveSubscription, id, [this, subscription, id, done] {
        if (auto error = injected(Op::saveSubscription, id))
            return answerLater([done, e = *error] { done(e); });
        inner_->privateDatabase().saveSubscription(
            subscription, [this, alive = alive_, done](const CloudResult<CloudSubscription>& r) {
                if (*alive) answer([done, r] { done(r); });
            });
    });
}

void InjectingCloudContainer::fetchAllSubscriptions(SubscriptionsDone done) {
    calls_ << QStringLiteral("fetchAllSubscriptions");
    // The name is empty, so only rules with an empty name can match.
    around(Op::fetchAllSubscriptions, {}, [this, done] {
        if (auto error = injected(Op::fetchAllSubscriptions, {}))
            return answerLater([done, e = *error] { done(e); });
        inner_->privateDatabase().fetchAllSubscriptions(
            [this, alive = alive_, done](const CloudResult<std::vector<CloudSubscription>>& r) {
                if (*alive) answer([done, r] { done(r); });
            });
    });
}

void InjectingCloudContainer::deleteSubscription(const QString& subscriptionID, DeleteDone done) {
    calls_ << QStringLiteral("deleteSubscription ") + subscriptionID;
    around(Op::deleteSubscription, subscriptionID, [this, subscriptionID, done] {
        if (auto error = injected(Op::deleteSubscription, subscriptionID))
            return answerLater([done, e = *error] { done(e); });
        inner_->privateDatabase().deleteSubscription(
            subscriptionID, [this, alive = alive_, done](const std::optional<CloudError>& r) {
                if (*alive) answer([done, r] { done(r); });
            });
    });
}

namespace {
// Spins the event loop in 10 ms slices until the reply arrives or 10 seconds pass; nullopt means
// no reply in time.
template <typename T>
std::optional<T> wait(const std::function<void(std::function<void(T)>)>& start) {
    std::optional<T> out;
    start([&out](T value) { out = std::move(value); });
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    while (!out && timer.elapsed() < 10000)
        loop.processEvents(QEventLoop::AllEvents, 10);
    return out;
}
} // namespace

// Goes straight to the inner database, past the rules, the hold and the call log. It returns true
// only if the call and the record's own result both succeed.
bool InjectingCloudContainer::seed(const CloudRecord& record) {
    auto result = wait<CloudResult<PerRecord>>([&](auto reply) {
        inner_->privateDatabase().modify({record}, SavePolicy::allKeys, true,
                                         [reply](const CloudResult<PerRecord>& r) { reply(r); });
    });
    if (!result || !result->ok()) return false;
    const auto it = result->value().find(record.recordName());
    return it != result->value().end() && it->second.ok();
}

// Reads past the rules and the log the same way; an error or timeout gives nullopt.
std::optional<CloudRecord> InjectingCloudContainer::read(const QString& recordName) {
    auto result = wait<CloudResult<CloudRecord>>([&](auto reply) {
        inner_->privateDatabase().fetch(recordName,
                                        [reply](const CloudResult<CloudRecord>& r) { reply(r); });
    });
    if (!result || !result->ok()) return std::nullopt;
    return result->value();
}

} // namespace platform
