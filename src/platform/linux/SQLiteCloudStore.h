#pragma once
// The cloud database kept in one SQLite file: records with their type, fields and change tag,
// and subscriptions. Every call runs synchronously on the calling thread, which must be the
// same thread for the whole life of the object (the connection belongs to it).
//
// The file is opened on first use and again after a failed open: a folder that becomes
// writable or a lock that is let go is noticed at the next call. A file that is not a database,
// something that is not a regular file, another program's database and a read-only file are
// each reported and left exactly as they are.
//
// A store file that is deleted or replaced while it is open is noticed before the next call,
// which then runs on whatever is at the path now (a new store where there is nothing). The old
// connection is closed first, and its write-ahead log and shared-memory files, which SQLite
// leaves at their paths when the store file has moved, are removed while they are still the
// ones it had: SQLite would otherwise read the old store's log as the new store's (a store put
// back from a copy would read as the old one, and be damaged by the next write). `resets`
// counts these, so that callers can write again what they wrote once into the old store.

#include "platform/CloudContainer.h"
#include "platform/CloudDatabase.h"

#include <atomic>
#include <map>
#include <optional>
#include <QString>
#include <sys/types.h>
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

    // Nothing once the file is open (it is opened now if need be, or again when the file
    // open before was deleted or replaced), else why it cannot be.
    std::optional<QString> open();

    // How many times the open file was found deleted or replaced. Any thread.
    quint64 resets() const { return resets_.load(); }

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

    // A file's device and inode.
    struct FileID {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileID&) const = default;
    };
    static std::optional<FileID> fileID(const QString& path);

    QSqlDatabase db() const;
    void close();
    // Whether the file open now is no longer the one at the path.
    bool replaced() const;
    // Closes the connection to a file that is no longer at the path, and removes its journal
    // files that are still there.
    void letGoOfReplaced();
    bool createSchema(QString& why);
    std::optional<CloudRecord> read(const QString& recordName); // throws Failure
    // Writes one record inside the caller's transaction: the saved copy, or the record's own
    // failure (code 14). Throws Failure on a database error.
    CloudResult<CloudRecord> write(const CloudRecord& record, CloudDatabase::SavePolicy policy);
    void exec(const QString& statement); // throws Failure

    // What fetches answered (a record, or none by that name), kept while nothing was written
    // to the store since: writes of this connection go through `modify` and keep what they
    // saved; another connection's commit moves SQLite's data version, which empties it.
    // Bounded in bytes; a record larger than the bound is not kept.
    static constexpr size_t fetchedBytesLimit = 1024 * 1024;
    std::optional<std::optional<CloudRecord>> fetched(const QString& recordName);
    // Keeps `record` (none: no record by that name) as what fetching `recordName` answers;
    // without `keep`, only forgets what was kept of it.
    void keepFetched(const QString& recordName, const std::optional<CloudRecord>& record,
                     bool keep = true);
    void forgetFetched();
    // SQLite's data version of this connection: it moves when another connection commits.
    std::optional<qint64> dataVersion();

    QString path_;
    QString connection_;
    bool open_ = false;
    std::map<QString, std::optional<CloudRecord>> fetched_;
    size_t fetchedBytes_ = 0;
    std::optional<qint64> fetchedVersion_;
    // The open file's identity, and its write-ahead log's and shared memory's when it opened.
    FileID file_;
    std::optional<FileID> wal_;
    std::optional<FileID> shm_;
    std::atomic<quint64> resets_{0};
};

} // namespace platform
