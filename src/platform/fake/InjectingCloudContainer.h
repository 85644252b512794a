#pragma once
// A cloud container for tests: every request goes to a real store underneath, but the test can
// answer an account status of its own, make requests or single records fail with a code, leave
// out a record's result, run something of its own just before a request (another machine
// writing in between) and hold answers back until it releases them. Every request is written
// down in order.

#include "platform/CloudContainer.h"
#include "platform/CloudDatabase.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

class InjectingCloudContainer final : public CloudContainer, public CloudDatabase {
public:
    enum class Op {
        accountStatus,
        fetch,
        save,
        modify,
        perform,
        saveSubscription,
        fetchAllSubscriptions,
        deleteSubscription,
    };

    explicit InjectingCloudContainer(std::shared_ptr<CloudContainer> inner);
    ~InjectingCloudContainer() override;

    // The store underneath, for seeding and reading without anything injected.
    CloudContainer& inner() { return *inner_; }

    // The account status answered instead of the store's; none: the store's.
    void setAccountStatus(std::optional<CloudAccountStatus> status) { status_ = status; }
    // The next `times` requests of `op` (on a record named `recordName`, any when empty; the
    // subscription's identifier for subscription requests) fail as a whole with `error`
    // without reaching the store; `times` < 0: every one.
    void failOperation(Op op, const CloudError& error, const QString& recordName = {},
                       int times = -1);
    void failOperation(Op op, int code, const QString& recordName = {}, int times = -1);
    // In a modify or save, the record named `recordName` fails with `code` on its own, as the
    // store would fail it: in an atomic batch nothing is saved (the others fail with code 22).
    void failRecord(const QString& recordName, int code, int times = -1);
    // The record is saved, but the modify's answer has no result for it.
    void dropRecordResult(const QString& recordName, int times = -1);
    // Runs `before` when a request of `op` on `recordName` is made; the request goes on when
    // `before` calls its argument. `times` < 0: every time.
    void interpose(Op op, const QString& recordName,
                   std::function<void(std::function<void()> proceed)> before, int times = 1);
    void clearFaults();

    // While held, answers queue up in arrival order instead of being delivered.
    void holdAnswers(bool hold) { hold_ = hold; }
    int heldCount() const { return int(held_.size()); }
    // Delivers the held answers in order (those that arrive meanwhile are held too while
    // holding is on).
    void releaseHeld();

    // "accountStatus", "fetch <name>", "save <name>", "modify <name>,<name>", "perform
    // <type>", "saveSubscription <id>", "fetchAllSubscriptions", "deleteSubscription <id>".
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // The text an injected error of that code carries.
    static QString textFor(int code);

    // Blocking helpers on the store underneath (they run the event loop until it answers).
    bool seed(const CloudRecord& record);
    std::optional<CloudRecord> read(const QString& recordName);

    QString identifier() const override { return inner_->identifier(); }
    void accountStatus(AccountDone done) override;
    CloudDatabase& privateDatabase() override { return *this; }
    quint64 databaseResets() const override { return inner_->databaseResets(); }

    void fetch(const QString& recordName, RecordDone done) override;
    void save(const CloudRecord& record, RecordDone done) override;
    void modify(const std::vector<CloudRecord>& saving, SavePolicy policy, bool atomically,
                ModifyDone done) override;
    void perform(const Query& query, QueryDone done) override;
    void saveSubscription(const CloudSubscription& subscription, SubscriptionDone done) override;
    void fetchAllSubscriptions(SubscriptionsDone done) override;
    void deleteSubscription(const QString& subscriptionID, DeleteDone done) override;

private:
    struct Rule {
        Op op;
        QString name;
        int times;
        std::optional<CloudError> error;                   // failOperation
        std::optional<int> recordCode;                     // failRecord
        bool dropResult = false;                           // dropRecordResult
        std::function<void(std::function<void()>)> before; // interpose
    };

    // The first rule of that kind that matches, used up by one.
    std::optional<Rule> take(Op op, const QString& name,
                             const std::function<bool(const Rule&)>& kind);
    std::optional<CloudError> injected(Op op, const QString& name);
    // Runs the interposed step, if any, then `go`.
    void around(Op op, const QString& name, std::function<void()> go);
    // Delivers now (after the call has returned) or queues while held.
    void answer(std::function<void()> deliver);
    void answerLater(std::function<void()> deliver);

    std::shared_ptr<CloudContainer> inner_;
    std::optional<CloudAccountStatus> status_;
    std::vector<Rule> rules_;
    bool hold_ = false;
    std::deque<std::function<void()>> held_;
    QStringList calls_;
    QObject context_;
    std::shared_ptr<bool> alive_;
};

} // namespace platform
