/*
 * Runs every cloud request against one SQLiteCloudStore on a dedicated worker thread and returns
 * the answers to the creating thread. Each public method wraps its store call in a job for `run`,
 * which queues it on `worker_`, then queues the result back to `receiver_`, so requests run in
 * call order and no callback fires inside the call that made it. The shared `alive_` flag lets the
 * destructor silence answers already in flight.
 */
#include "platform/linux/SQLiteCloudContainer.h"

#include "platform/linux/SQLiteCloudStore.h"

#include <QMetaObject>
#include <QObject>

namespace platform {

// The store object is made here but opens its file only on its first request, which runs on the
// worker.
SQLiteCloudContainer::SQLiteCloudContainer(QString identifier, QString path)
    : identifier_(std::move(identifier)), path_(std::move(path)),
      store_(new SQLiteCloudStore(path_)), worker_(new QObject), receiver_(new QObject),
      alive_(std::make_shared<bool>(true)) {
    thread_.setObjectName(QStringLiteral("cloud store"));
    // Moving `worker_` to the thread makes jobs queued to it run there in the order queued.
    worker_->moveToThread(&thread_);
    thread_.start();
}

// The store is deleted on the worker, queued behind every pending job, and the call waits for that
// before stopping the thread.
SQLiteCloudContainer::~SQLiteCloudContainer() {
    *alive_ = false;
    // The connection is closed on the thread that opened it, after the queued requests.
    QMetaObject::invokeMethod(
        worker_, [store = store_] { delete store; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    // Safe to delete directly only because the thread has already stopped.
    delete worker_;
    // Answers still on their way are dropped with their receiver.
    receiver_->deleteLater();
}

// The job's result is moved into a second queued call; `done` runs only if the container still
// exists when that call arrives.
template <typename Result, typename Job>
void SQLiteCloudContainer::run(Job job, std::function<void(const Result&)> done) {
    QMetaObject::invokeMethod(
        worker_,
        [store = store_, receiver = receiver_, alive = alive_, job = std::move(job),
         done = std::move(done)]() mutable {
            Result result = job(*store);
            QMetaObject::invokeMethod(
                receiver,
                [alive, done = std::move(done), result = std::move(result)] {
                    // A default-constructed `done` is allowed and simply skipped.
                    if (*alive && done) done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SQLiteCloudContainer::accountStatus(AccountDone done) {
    run<CloudResult<CloudAccountStatus>>([](SQLiteCloudStore& s) { return s.accountStatus(); },
                                         std::move(done));
}

// Read directly on the calling thread, not queued like the other requests.
quint64 SQLiteCloudContainer::databaseResets() const {
    return store_->resets();
}

void SQLiteCloudContainer::fetch(const QString& recordName, RecordDone done) {
    run<CloudResult<CloudRecord>>([recordName](SQLiteCloudStore& s) { return s.fetch(recordName); },
                                  std::move(done));
}

void SQLiteCloudContainer::save(const CloudRecord& record, RecordDone done) {
    run<CloudResult<CloudRecord>>([record](SQLiteCloudStore& s) { return s.save(record); },
                                  std::move(done));
}

// Copies of the records and options travel with the job, so the caller's vector may change after
// this returns.
void SQLiteCloudContainer::modify(const std::vector<CloudRecord>& saving, SavePolicy policy,
                                  bool atomically, ModifyDone done) {
    run<CloudResult<PerRecord>>(
        [saving, policy, atomically](SQLiteCloudStore& s) {
            return s.modify(saving, policy, atomically);
        },
        std::move(done));
}

void SQLiteCloudContainer::perform(const Query& query, QueryDone done) {
    run<CloudResult<std::vector<CloudRecord>>>(
        [query](SQLiteCloudStore& s) { return s.perform(query); }, std::move(done));
}

void SQLiteCloudContainer::saveSubscription(const CloudSubscription& subscription,
                                            SubscriptionDone done) {
    run<CloudResult<CloudSubscription>>(
        [subscription](SQLiteCloudStore& s) { return s.saveSubscription(subscription); },
        std::move(done));
}

void SQLiteCloudContainer::fetchAllSubscriptions(SubscriptionsDone done) {
    run<CloudResult<std::vector<CloudSubscription>>>(
        [](SQLiteCloudStore& s) { return s.subscriptions(); }, std::move(done));
}

void SQLiteCloudContainer::deleteSubscription(const QString& subscriptionID, DeleteDone done) {
    run<std::optional<CloudError>>(
        [subscriptionID](SQLiteCloudStore& s) { return s.deleteSubscription(subscriptionID); },
        std::move(done));
}

} // namespace platform
