#pragma once
// A cloud container over a SQLite store file. One worker thread owns the store's connection
// and runs the requests in the order they were made; each answer is delivered on the thread
// that made the container, after the call has returned. Destroying the container finishes
// the requests already queued and drops their answers.

#include "platform/CloudContainer.h"
#include "platform/CloudDatabase.h"

#include <memory>
#include <QString>
#include <QThread>

class QObject;

namespace platform {

class SQLiteCloudStore;

class SQLiteCloudContainer final : public CloudContainer, public CloudDatabase {
public:
    SQLiteCloudContainer(QString identifier, QString path);
    ~SQLiteCloudContainer() override;
    SQLiteCloudContainer(const SQLiteCloudContainer&) = delete;
    SQLiteCloudContainer& operator=(const SQLiteCloudContainer&) = delete;

    const QString& path() const { return path_; }

    QString identifier() const override { return identifier_; }
    void accountStatus(AccountDone done) override;
    CloudDatabase& privateDatabase() override { return *this; }
    quint64 databaseResets() const override;

    void fetch(const QString& recordName, RecordDone done) override;
    void save(const CloudRecord& record, RecordDone done) override;
    void modify(const std::vector<CloudRecord>& saving, SavePolicy policy, bool atomically,
                ModifyDone done) override;
    void perform(const Query& query, QueryDone done) override;
    void saveSubscription(const CloudSubscription& subscription, SubscriptionDone done) override;
    void fetchAllSubscriptions(SubscriptionsDone done) override;
    void deleteSubscription(const QString& subscriptionID, DeleteDone done) override;

private:
    // Runs `job` on the worker and hands its result to `done` on this container's thread.
    template <typename Result, typename Job>
    void run(Job job, std::function<void(const Result&)> done);

    QString identifier_;
    QString path_;
    SQLiteCloudStore* store_; // owned; used and destroyed on the worker thread only
    QThread thread_;
    QObject* worker_ = nullptr;   // lives on thread_
    QObject* receiver_ = nullptr; // lives on the creating thread
    std::shared_ptr<bool> alive_;
};

} // namespace platform
