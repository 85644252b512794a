#pragma once
// The cloud database kept in one SQLite file: records with their type, fields and change tag,
// and subscriptions. Every call runs synchronously on the calling thread, which must be the
// same thread for the whole life of the object (the connection belongs to it).
//
// The file is opened on first use and again after a failed open: a folder that becomes
// writable or a lock that is let go is noticed at the next call. A file that is not a database,
// something that is not a regular file, another program's database and a read-only file are
// each reported and left exactly as they are.

#include "platform/CloudContainer.h"
#include "platform/CloudDatabase.h"

#include <optional>
#include <QString>
#include <vector>

class QSqlDatabase;

namespace platform {

class SQLiteCloudStore {
public:
    // How long a call waits for another process's write lock before it fails.
    static constexpr int busyTimeoutMs = 2000;

    explicit SQLiteCloudStore(QString path);
    ~SQLiteCloudStore();
    SQLiteCloudStore(const SQLiteCloudStore&) = delete;
    SQLiteCloudStore& operator=(const SQLiteCloudStore&) = delete;

    const QString& path() const { return path_; }

    // Nothing once the file is open (it is opened now if need be), else why it cannot be.
    std::optional<QString> open();

    // Available once the file opens; a failure with the reason otherwise.
    CloudResult<CloudAccountStatus> accountStatus();
    CloudResult<CloudRecord> fetch(const QString& recordName);
    CloudResult<CloudRecord> save(const CloudRecord& record);
    CloudResult<CloudDatabase::PerRecord> modify(const std::vector<CloudRecord>& saving,
                                                 CloudDatabase::SavePolicy policy, bool atomically);
    CloudResult<std::vector<CloudRecord>> perform(const CloudDatabase::Query& query);
    CloudResult<CloudSubscription> saveSubscription(const CloudSubscription& subscription);
    CloudResult<std::vector<CloudSubscription>> subscriptions();
    std::optional<CloudError> deleteSubscription(const QString& subscriptionID);

private:
    struct Failure; // a database error inside a request

    QSqlDatabase db() const;
    void close();
    bool createSchema(QString& why);
    std::optional<CloudRecord> read(const QString& recordName); // throws Failure
    // Writes one record inside the caller's transaction: the saved copy, or the record's own
    // failure (code 14). Throws Failure on a database error.
    CloudResult<CloudRecord> write(const CloudRecord& record, CloudDatabase::SavePolicy policy);
    void exec(const QString& statement); // throws Failure

    QString path_;
    QString connection_;
    bool open_ = false;
};

} // namespace platform
