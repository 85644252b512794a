/*
 * Keeps cloud records, their fields and subscriptions in a SQLite file through its own named Qt
 * SQL connection, meant to be used from one thread. Every public request first calls `open`, which
 * opens lazily, notices when the file at the path has been swapped for another, refuses files that
 * are not regular, are read-only or hold another program's tables, and switches the file to WAL.
 * Fetches go through a size-limited cache that is kept only while SQLite's data_version stays the
 * same. Writes bump a per-record change tag inside BEGIN IMMEDIATE transactions. Internal helpers
 * throw `Failure`, which the public methods turn into CloudError.
 */
#include "platform/linux/SQLiteCloudStore.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

// Carries SQL error text out of the helpers; each public method catches it and returns it as
// CloudError::other.
struct SQLiteCloudStore::Failure {
    QString text;
};

namespace {

// How each field value is kept: a string as text, a date as milliseconds since 1970, a list
// of strings as a JSON array, bytes as a blob.
enum Kind : int { stringKind = 0, dateKind = 1, listKind = 2, bytesKind = 3 };

// Prefers SQLite's own message and falls back to Qt's text when the driver gave none.
QString sqlText(const QSqlError& error) {
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.text().trimmed() : database;
}

// Qt registers connections by name process-wide, so each store needs its own name; the counter is
// atomic so stores built on different threads still get distinct names.
QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("tolvenor-cloud-%1").arg(++counter);
}

// Returns the kind tag and the value to bind. Example: a date one second after 1970 in UTC is
// stored as 1000, and the list ["a","b"] as the text ["a","b"]. Anything that is not a string,
// date or list is taken as bytes.
std::pair<int, QVariant> encode(const CloudRecord::Value& value) {
    if (const auto* s = std::get_if<QString>(&value)) return {stringKind, *s};
    if (const auto* d = std::get_if<QDateTime>(&value))
        return {dateKind, QVariant(qlonglong(d->toMSecsSinceEpoch()))};
    if (const auto* list = std::get_if<QStringList>(&value))
        return {
            listKind,
            QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(*list)).toJson(QJsonDocument::Compact))};
    return {bytesKind, std::get<QByteArray>(value)};
}

// Gives nothing when the stored value does not fit its kind, so `read` skips that field: text must
// really be stored as text, a list must be a JSON array of strings only, and an unknown kind is
// refused. Bytes accept any stored value.
std::optional<CloudRecord::Value> decode(int kind, const QVariant& value) {
    switch (kind) {
    case stringKind:
        if (value.typeId() == QMetaType::QString) return value.toString();
        return std::nullopt;
    case dateKind: {
        bool ok = false;
        const qlonglong ms = value.toLongLong(&ok);
        if (!ok) return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case listKind: {
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (!doc.isArray()) return std::nullopt;
        QStringList out;
        for (const QJsonValue& v : doc.array()) {
            if (!v.isString()) return std::nullopt;
            out << v.toString();
        }
        return out;
    }
    case bytesKind:
        return value.toByteArray();
    default:
        return std::nullopt;
    }
}

// Short JSON keys for the subscription's notification text; `infoFrom` reads the same keys back.
QJsonObject infoJson(const CloudSubscription::NotificationInfo& info) {
    return QJsonObject{
        {QStringLiteral("titleKey"), info.titleLocalizationKey},
        {QStringLiteral("titleArgs"), QJsonArray::fromStringList(info.titleLocalizationArgs)},
        {QStringLiteral("alertKey"), info.alertLocalizationKey},
        {QStringLiteral("alertArgs"), QJsonArray::fromStringList(info.alertLocalizationArgs)},
        {QStringLiteral("sound"), info.soundName},
    };
}

// A non-array gives an empty list; non-string items become empty strings.
QStringList strings(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        out << v.toString();
    return out;
}

// Missing keys give empty strings and lists, so an info column with bad JSON still yields a
// subscription with empty notification info.
CloudSubscription::NotificationInfo infoFrom(const QJsonObject& o) {
    CloudSubscription::NotificationInfo info;
    info.titleLocalizationKey = o.value(QStringLiteral("titleKey")).toString();
    info.titleLocalizationArgs = strings(o.value(QStringLiteral("titleArgs")));
    info.alertLocalizationKey = o.value(QStringLiteral("alertKey")).toString();
    info.alertLocalizationArgs = strings(o.value(QStringLiteral("alertArgs")));
    info.soundName = o.value(QStringLiteral("sound")).toString();
    return info;
}

CloudError unknownRecord(const QString& name) {
    return CloudError::service(CloudError::unknownItem,
                               QStringLiteral("Record not found: \"%1\"").arg(name));
}

} // namespace

// Nothing is opened here; the first request's `open` does that.
SQLiteCloudStore::SQLiteCloudStore(QString path)
    : path_(std::move(path)), connection_(nextConnectionName()) {}

SQLiteCloudStore::~SQLiteCloudStore() {
    close();
}

// `false` keeps Qt from opening the connection on its own; an unregistered name gives an invalid
// handle.
QSqlDatabase SQLiteCloudStore::db() const {
    return QSqlDatabase::database(connection_, false);
}

// The cache goes first because what it holds belongs to the file being closed. The handle in the
// inner scope must be gone before removeDatabase, which expects no copy of the connection still in
// use.
void SQLiteCloudStore::close() {
    forgetFetched();
    fetchedVersion_.reset();
    if (!QSqlDatabase::contains(connection_)) return;
    {
        QSqlDatabase d = db();
        d.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

// Device and inode identify a file; lstat looks at a link itself and does not follow it.
std::optional<SQLiteCloudStore::FileID> SQLiteCloudStore::fileID(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileID{st.st_dev, st.st_ino};
}

bool SQLiteCloudStore::replaced() const {
    struct stat st {};
    // The open file keeps its inode for as long as it is open, so another file at the path
    // always has another identity. A path that cannot be looked at for another reason (a
    // folder made unreadable) tells nothing: the next request fails or not on its own.
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return FileID{st.st_dev, st.st_ino} != file_;
}

// Only the -wal and -shm files whose identity matches what was recorded at open are removed. The
// reset count rises by one each time.
void SQLiteCloudStore::letGoOfReplaced() {
    // Looked at while the connection still holds them open, so that their inodes cannot have
    // gone to new files: a log another program has since made for the new store stays.
    const QString wal = path_ + QStringLiteral("-wal");
    const QString shm = path_ + QStringLiteral("-shm");
    const bool oldWal = wal_ && fileID(wal) == wal_;
    const bool oldShm = shm_ && fileID(shm) == shm_;
    close();
    if (oldWal) ::unlink(QFile::encodeName(wal).constData());
    if (oldShm) ::unlink(QFile::encodeName(shm).constData());
    ++resets_;
}

// Returns nothing on success or the reason it cannot open. When already open on the same file this
// costs one stat; after a swap it closes, cleans up and opens the new file.
std::optional<QString> SQLiteCloudStore::open() {
    if (open_) {
        if (!replaced()) return std::nullopt;
        letGoOfReplaced();
    }
    const QString folder = QFileInfo(path_).absolutePath();
    const auto cannot = [this](const QString& why) {
        return QStringLiteral("cannot open the cloud store %1: %2").arg(path_, why);
    };
    // The folder is made if needed and then restricted to its owner.
    if (!QDir().mkpath(folder)) return cannot(QStringLiteral("the folder cannot be made"));
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    // Whatever is at the path is looked at before SQLite opens it: a FIFO or a device would
    // block or be scribbled on, and a file the person made read-only stays that way.
    const QByteArray file = QFile::encodeName(path_);
    struct stat st {};
    if (::stat(file.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return cannot(QStringLiteral("it is not a regular file"));
        // Either the owner's write bit is off or this process may not write it, for instance on a
        // read-only mount.
        if ((st.st_mode & S_IWUSR) == 0 || ::access(file.constData(), W_OK) != 0)
            return cannot(QStringLiteral("the file is read-only"));
    } else if (errno == ENOENT) {
        // Made here with the owner's rights only; SQLite gives its journal files the same.
        const int fd =
            ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL fails if something appeared at the path since the stat, and O_NOFOLLOW refuses a
        // link; both end as the reason returned.
        if (fd < 0) return cannot(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
    } else {
        return cannot(QString::fromLocal8Bit(std::strerror(errno)));
    }

    {
        // The busy timeout makes a lock held by another process wait up to `busyTimeoutMs` before
        // a statement fails.
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        d.setDatabaseName(path_);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!d.open()) {
            const QString why = sqlText(d.lastError());
            // The handle is dropped first so that close() can remove the connection.
            d = QSqlDatabase();
            close();
            return cannot(why);
        }
    }
    QString why;
    if (!createSchema(why)) {
        close();
        return cannot(why);
    }
    // Our own store, writable: only its owner reads it.
    if (::stat(file.constData(), &st) != 0) {
        // errno is saved before close(), which can change it.
        const int error = errno;
        close();
        return cannot(QString::fromLocal8Bit(std::strerror(error)));
    }
    // Only group and other bits are cleared: 0644 becomes 0600.
    if ((st.st_mode & 077) != 0) ::chmod(file.constData(), 0600);
    // These identities feed `replaced` and `letGoOfReplaced`; the -wal and -shm files may not
    // exist yet, leaving theirs empty.
    file_ = FileID{st.st_dev, st.st_ino};
    wal_ = fileID(path_ + QStringLiteral("-wal"));
    shm_ = fileID(path_ + QStringLiteral("-shm"));
    open_ = true;
    return std::nullopt;
}

// Checks run in this order: the file must read as a database, every named object must be one of
// ours with the right type, each of our tables must have our columns, and only then is the file
// changed. Returns false with `why` set.
bool SQLiteCloudStore::createSchema(QString& why) {
    QSqlQuery q(db());
    // The first statement reads the file: a file that is not a database fails here, and one
    // that holds another program's tables is refused before anything in it changes (the
    // journal mode included).
    if (!q.exec(QStringLiteral("SELECT type, name FROM sqlite_master"))) {
        why = sqlText(q.lastError());
        return false;
    }
    // Our names, and what each must be: a table with (at least) our columns, or our index.
    struct Ours {
        const char* type;
        QStringList columns;
    };
    // Extra columns in a table are accepted; a missing one is not.
    static const std::map<QString, Ours> ours = {
        {QStringLiteral("records"), {"table", {"name", "type", "tag", "modified"}}},
        {QStringLiteral("records_by_type"), {"index", {}}},
        {QStringLiteral("fields"), {"table", {"record", "key", "kind", "value"}}},
        {QStringLiteral("subscriptions"), {"table", {"id", "record_type", "fires", "info"}}},
    };
    const auto foreign = [&why](const QString& type, const QString& name) {
        why = QStringLiteral("it holds another program's database (%1 \"%2\"), so it's left alone")
                  .arg(type, name);
        return false;
    };
    std::vector<QString> tables;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString();
        // SQLite's own objects, such as the indexes it makes for primary keys, are neither ours
        // nor foreign.
        if (name.startsWith(QStringLiteral("sqlite_"))) continue;
        const auto found = ours.find(name);
        // A name we use for a different kind of object, such as a view named "records", counts as
        // foreign too.
        if (found == ours.end() || type != QString::fromLatin1(found->second.type))
            return foreign(type, name);
        if (type == u"table") tables.push_back(name);
    }
    // The query is finished before being reused for the column checks.
    q.finish();
    // A table of ours by name only is another program's too: its columns are read (which
    // writes nothing) before the journal mode or anything else is touched.
    for (const QString& table : tables) {
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
            why = sqlText(q.lastError());
            return false;
        }
        QStringList columns;
        while (q.next())
            columns << q.value(1).toString();
        q.finish();
        for (const QString& column : ours.at(table).columns)
            if (!columns.contains(column)) return foreign(QStringLiteral("table"), table);
    }
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()) {
        why = sqlText(q.lastError());
        if (why.isEmpty()) why = QStringLiteral("the journal mode cannot be set");
        return false;
    }
    if (q.value(0).toString().toLower() != QStringLiteral("wal")) {
        why = QStringLiteral("the journal mode cannot be set");
        return false;
    }
    // Every statement uses IF NOT EXISTS, so running it on an existing store of ours changes no
    // table.
    const QStringList statements = {
        QStringLiteral("PRAGMA synchronous=NORMAL"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS records ("
                       " name TEXT PRIMARY KEY NOT NULL,"
                       " type TEXT NOT NULL,"
                       " tag INTEGER NOT NULL,"
                       " modified INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS records_by_type ON records(type)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS fields ("
                       " record TEXT NOT NULL,"
                       " key TEXT NOT NULL,"
                       " kind INTEGER NOT NULL,"
                       " value,"
                       " PRIMARY KEY (record, key))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS subscriptions ("
                       " id TEXT PRIMARY KEY NOT NULL,"
                       " record_type TEXT,"
                       " fires INTEGER NOT NULL,"
                       " info TEXT)"),
    };
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            why = sqlText(q.lastError());
            return false;
        }
    }
    return true;
}

// Any failing statement becomes a thrown Failure.
void SQLiteCloudStore::exec(const QString& statement) {
    QSqlQuery q(db());
    if (!q.exec(statement)) throw Failure{sqlText(q.lastError())};
}

// Returns nothing when there is no records row. It starts no transaction itself, so callers wrap
// it to see the row and its fields from one snapshot.
std::optional<CloudRecord> SQLiteCloudStore::read(const QString& recordName) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT type, tag FROM records WHERE name = ?"));
    q.addBindValue(recordName);
    if (!q.exec()) throw Failure{sqlText(q.lastError())};
    if (!q.next()) return std::nullopt;
    CloudRecord record(q.value(0).toString(), recordName);
    // The integer tag is the change tag as text: tag 3 becomes "3".
    record.setChangeTag(QString::number(q.value(1).toLongLong()));
    q.finish();

    QSqlQuery f(db());
    f.prepare(QStringLiteral("SELECT key, kind, value FROM fields WHERE record = ?"));
    f.addBindValue(recordName);
    if (!f.exec()) throw Failure{sqlText(f.lastError())};
    while (f.next()) {
        // A value this program cannot read is left out, as a field of another type would be.
        if (auto value = decode(f.value(1).toInt(), f.value(2)))
            record.set(f.value(0).toString(), std::move(*value));
    }
    return record;
}

// Inserts or updates one record and its fields inside the caller's transaction, returning the
// stored copy or a conflict error. A field the record does not carry keeps its stored value.
CloudResult<CloudRecord> SQLiteCloudStore::write(const CloudRecord& record,
                                                 CloudDatabase::SavePolicy policy) {
    const QString& name = record.recordName();
    qint64 tag = 0;
    bool exists = false;
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT tag FROM records WHERE name = ?"));
        q.addBindValue(name);
        if (!q.exec()) throw Failure{sqlText(q.lastError())};
        if (q.next()) {
            exists = true;
            tag = q.value(0).toLongLong();
        }
    }
    // New records and other save policies skip the tag check and overwrite.
    if (exists && policy == CloudDatabase::SavePolicy::ifServerRecordUnchanged &&
        record.changeTag() != QString::number(tag)) {
        // The conflict error carries the stored copy as it is now.
        return CloudError::service(
            CloudError::serverRecordChanged,
            QStringLiteral("The record \"%1\" was changed on the server").arg(name), read(name));
    }

    const qlonglong now = QDateTime::currentMSecsSinceEpoch();
    {
        QSqlQuery q(db());
        if (exists) {
            q.prepare(QStringLiteral("UPDATE records SET type = ?, tag = ?, modified = ? "
                                     "WHERE name = ?"));
            q.addBindValue(record.recordType());
            // Each write raises the tag by one (4 becomes 5); a new record starts at 1.
            q.addBindValue(qlonglong(tag + 1));
            q.addBindValue(now);
            q.addBindValue(name);
        } else {
            q.prepare(QStringLiteral("INSERT INTO records (name, type, tag, modified) "
                                     "VALUES (?, ?, 1, ?)"));
            q.addBindValue(name);
            q.addBindValue(record.recordType());
            q.addBindValue(now);
        }
        if (!q.exec()) throw Failure{sqlText(q.lastError())};
    }
    for (const auto& [key, value] : record.fields()) {
        const auto [kind, stored] = encode(value);
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO fields (record, key, kind, value) "
                                 "VALUES (?, ?, ?, ?)"));
        q.addBindValue(name);
        q.addBindValue(key);
        q.addBindValue(kind);
        q.addBindValue(stored);
        if (!q.exec()) throw Failure{sqlText(q.lastError())};
    }
    // Read back so the answer has the new tag and every stored field, including ones kept from
    // before.
    auto saved = read(name);
    if (!saved) throw Failure{QStringLiteral("the saved record cannot be read back")};
    return *saved;
}

// The account counts as available exactly when the store can be opened.
CloudResult<CloudAccountStatus> SQLiteCloudStore::accountStatus() {
    if (auto why = open()) return CloudError::other(*why);
    return CloudAccountStatus::available;
}

namespace {

// The bytes a record holds, about: its names and its fields' values.
size_t recordBytes(const CloudRecord& record) {
    // A rough size for the cache limit: fixed overheads of 64 bytes per field and 32 per list
    // item, plus two bytes per character. A date field counts only its overhead.
    size_t bytes =
        sizeof(CloudRecord) + size_t(record.recordType().size() + record.recordName().size() +
                                     record.changeTag().size()) *
                                  sizeof(QChar);
    for (const auto& [key, value] : record.fields()) {
        bytes += 64 + size_t(key.size()) * sizeof(QChar);
        if (const auto* s = std::get_if<QString>(&value))
            bytes += size_t(s->size()) * sizeof(QChar);
        else if (const auto* list = std::get_if<QStringList>(&value))
            for (const QString& item : *list)
                bytes += 32 + size_t(item.size()) * sizeof(QChar);
        else if (const auto* b = std::get_if<QByteArray>(&value))
            bytes += size_t(b->size());
    }
    return bytes;
}

} // namespace

// SQLite changes this value when another connection commits, not when this one does, so the cache
// survives this store's own writes, which `modify` keeps in step itself.
std::optional<qint64> SQLiteCloudStore::dataVersion() {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next()) return std::nullopt;
    bool ok = false;
    const qint64 version = q.value(0).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return version;
}

// The outer empty means "not known, ask the file"; an inner empty means "known to be absent". A
// changed or unreadable version empties the cache and records the new version.
std::optional<std::optional<CloudRecord>> SQLiteCloudStore::fetched(const QString& recordName) {
    const auto version = dataVersion();
    if (!version || version != fetchedVersion_) {
        forgetFetched();
        fetchedVersion_ = version;
        return std::nullopt;
    }
    const auto it = fetched_.find(recordName);
    if (it == fetched_.end()) return std::nullopt;
    return it->second;
}

// Replaces any entry for the name. Nothing is kept when `keep` is false, when no version is
// recorded, or when one entry alone exceeds the limit.
void SQLiteCloudStore::keepFetched(const QString& recordName,
                                   const std::optional<CloudRecord>& record, bool keep) {
    const auto bytesOf = [&recordName](const std::optional<CloudRecord>& r) {
        return (r ? recordBytes(*r) : 0) + 64 + size_t(recordName.size()) * sizeof(QChar);
    };
    if (const auto it = fetched_.find(recordName); it != fetched_.end()) {
        fetchedBytes_ -= bytesOf(it->second);
        fetched_.erase(it);
    }
    if (!keep || !fetchedVersion_) return;
    const size_t bytes = bytesOf(record);
    if (bytes > fetchedBytesLimit) return;
    // If the new entry does not fit, the whole cache is dropped first: with 10 bytes left and a
    // 20-byte entry, only the new entry remains.
    if (fetchedBytes_ + bytes > fetchedBytesLimit) forgetFetched();
    fetched_.emplace(recordName, record);
    fetchedBytes_ += bytes;
}

void SQLiteCloudStore::forgetFetched() {
    fetched_.clear();
    fetchedBytes_ = 0;
}

// Served from the cache when possible; otherwise read in one read transaction and the answer,
// found or not, is cached.
CloudResult<CloudRecord> SQLiteCloudStore::fetch(const QString& recordName) {
    if (auto why = open()) return CloudError::other(*why);
    // Most fetches ask again for a record nothing has written since the last one (a phone
    // command that is not there, the status this program saved itself).
    if (const auto known = fetched(recordName)) {
        // A cached absence answers as unknown item without touching the file.
        if (!*known) return unknownRecord(recordName);
        return **known;
    }
    try {
        // One transaction so the record row and its fields come from the same snapshot.
        exec(QStringLiteral("BEGIN"));
        std::optional<CloudRecord> record;
        try {
            record = read(recordName);
        } catch (...) {
            exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        exec(QStringLiteral("COMMIT"));
        keepFetched(recordName, record);
        if (!record) return unknownRecord(recordName);
        return *record;
    } catch (const Failure& f) {
        return CloudError::other(f.text);
    }
}

// A single-record atomic modify that only saves over an unchanged copy; the result is taken from
// the per-record answers under the record's name.
CloudResult<CloudRecord> SQLiteCloudStore::save(const CloudRecord& record) {
    const auto result = modify({record}, CloudDatabase::SavePolicy::ifServerRecordUnchanged, true);
    if (!result.ok()) return result.error();
    return result.value().at(record.recordName());
}

// Saves records with one of two outcomes: atomically, all commit or none do; otherwise each record
// gets its own transaction and its own answer. Cached copies of every name are dropped first and
// replaced only by committed results.
CloudResult<CloudDatabase::PerRecord>
SQLiteCloudStore::modify(const std::vector<CloudRecord>& saving, CloudDatabase::SavePolicy policy,
                         bool atomically) {
    if (auto why = open()) return CloudError::other(*why);
    CloudDatabase::PerRecord results;
    // Errors from ROLLBACK are ignored; it is used where nothing more can be reported.
    const auto rollback = [this] {
        QSqlQuery q(db());
        q.exec(QStringLiteral("ROLLBACK"));
    };
    // What fetches kept of the records written here no longer holds; the saved copies do,
    // once committed.
    for (const CloudRecord& r : saving)
        keepFetched(r.recordName(), std::nullopt, false);
    // Only successful saves are cached, after their commit.
    const auto keepSaved = [this](const QString& name, const CloudResult<CloudRecord>& saved) {
        if (saved.ok()) keepFetched(name, saved.value());
    };
    try {
        // The atomic path stops at the first record that fails.
        if (atomically) {
            // The write lock is taken at the start, so the tag test and the write see the
            // same server copy even when another process writes too.
            exec(QStringLiteral("BEGIN IMMEDIATE"));
            std::optional<QString> failed;
            try {
                for (const CloudRecord& r : saving) {
                    auto result = write(r, policy);
                    // Only the first failure is remembered; the loop ends right after it.
                    if (!result.ok() && !failed) failed = r.recordName();
                    results.insert_or_assign(r.recordName(), std::move(result));
                    if (failed) break;
                }
            } catch (...) {
                rollback();
                throw;
            }
            // Example: saving a, b and c where b's tag is stale gives b its conflict error and a
            // and c batchRequestFailed, whether or not they were written before the rollback.
            if (failed) {
                rollback();
                // Copied before `results` is cleared.
                const auto error = results.at(*failed);
                results.clear();
                for (const CloudRecord& r : saving) {
                    if (r.recordName() == *failed) continue;
                    results.insert_or_assign(
                        r.recordName(),
                        CloudError::service(CloudError::batchRequestFailed,
                                            QStringLiteral("Not saved: \"%1\" in the same "
                                                           "atomic batch failed")
                                                .arg(*failed)));
                }
                results.insert_or_assign(*failed, error);
            } else {
                exec(QStringLiteral("COMMIT"));
                for (const auto& [name, saved] : results)
                    keepSaved(name, saved);
            }
            return results;
        }
        // A record whose transaction cannot begin, for instance because the file stays locked past
        // the timeout, gets that error and the rest still run.
        for (const CloudRecord& r : saving) {
            try {
                exec(QStringLiteral("BEGIN IMMEDIATE"));
            } catch (const Failure& f) {
                results.insert_or_assign(r.recordName(), CloudError::other(f.text));
                continue;
            }
            try {
                auto result = write(r, policy);
                if (result.ok()) {
                    exec(QStringLiteral("COMMIT"));
                    keepSaved(r.recordName(), result);
                } else {
                    rollback();
                }
                results.insert_or_assign(r.recordName(), std::move(result));
            } catch (const Failure& f) {
                rollback();
                results.insert_or_assign(r.recordName(), CloudError::other(f.text));
            }
        }
        // Every record in `saving` has an answer here; for repeated names the last one stands.
        return results;
    } catch (const Failure& f) {
        return CloudError::other(f.text);
    }
}

// Returns records of one type, sorted by one field's stored value when asked and otherwise in
// insertion order, with ties also in insertion order.
CloudResult<std::vector<CloudRecord>> SQLiteCloudStore::perform(const CloudDatabase::Query& query) {
    if (auto why = open()) return CloudError::other(*why);
    try {
        exec(QStringLiteral("BEGIN"));
        std::vector<CloudRecord> out;
        try {
            QStringList names;
            {
                QString sql = QStringLiteral("SELECT r.name FROM records r WHERE r.type = ?");
                if (query.sort)
                    sql += QStringLiteral(" ORDER BY (SELECT f.value FROM fields f WHERE "
                                          "f.record = r.name AND f.key = ?) %1, r.rowid")
                               .arg(query.sort->ascending ? QStringLiteral("ASC")
                                                          : QStringLiteral("DESC"));
                else
                    sql += QStringLiteral(" ORDER BY r.rowid");
                sql += QStringLiteral(" LIMIT ?");
                QSqlQuery q(db());
                q.prepare(sql);
                q.addBindValue(query.recordType);
                if (query.sort) q.addBindValue(query.sort->field);
                // SQLite takes a negative limit as no limit, so a limit of 0 or below returns
                // every match.
                q.addBindValue(query.resultsLimit > 0 ? query.resultsLimit : -1);
                if (!q.exec()) throw Failure{sqlText(q.lastError())};
                while (q.next())
                    names << q.value(0).toString();
            }
            // Each record is read in the same transaction; a name that no longer has a row is
            // skipped.
            for (const QString& name : names)
                if (auto record = read(name)) out.push_back(std::move(*record));
        } catch (...) {
            exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        exec(QStringLiteral("COMMIT"));
        return out;
    } catch (const Failure& f) {
        return CloudError::other(f.text);
    }
}

// Saves by ID, replacing any subscription with the same ID. A missing record type or notification
// info is stored as NULL.
CloudResult<CloudSubscription>
SQLiteCloudStore::saveSubscription(const CloudSubscription& subscription) {
    if (auto why = open()) return CloudError::other(*why);
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO subscriptions (id, record_type, fires, info) "
                             "VALUES (?, ?, ?, ?)"));
    q.addBindValue(subscription.subscriptionID);
    // A null string variant binds as SQL NULL, which `subscriptions` reads back as absent.
    q.addBindValue(subscription.recordType ? QVariant(*subscription.recordType)
                                           : QVariant(QMetaType(QMetaType::QString)));
    q.addBindValue(subscription.firesOn);
    q.addBindValue(
        subscription.notificationInfo
            ? QVariant(QString::fromUtf8(QJsonDocument(infoJson(*subscription.notificationInfo))
                                             .toJson(QJsonDocument::Compact)))
            : QVariant(QMetaType(QMetaType::QString)));
    if (!q.exec()) return CloudError::other(sqlText(q.lastError()));
    return subscription;
}

// Listed in rowid order; a replaced subscription gets a new row, since REPLACE deletes the old
// one.
CloudResult<std::vector<CloudSubscription>> SQLiteCloudStore::subscriptions() {
    if (auto why = open()) return CloudError::other(*why);
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral(
            "SELECT id, record_type, fires, info FROM subscriptions ORDER BY rowid")))
        return CloudError::other(sqlText(q.lastError()));
    std::vector<CloudSubscription> out;
    while (q.next()) {
        CloudSubscription s;
        s.subscriptionID = q.value(0).toString();
        if (!q.value(1).isNull()) s.recordType = q.value(1).toString();
        s.firesOn = q.value(2).toInt();
        if (!q.value(3).isNull()) {
            // Text that is not a JSON object gives an empty object, and so empty notification
            // info.
            const QJsonDocument doc = QJsonDocument::fromJson(q.value(3).toString().toUtf8());
            s.notificationInfo = infoFrom(doc.object());
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<CloudError> SQLiteCloudStore::deleteSubscription(const QString& subscriptionID) {
    if (auto why = open()) return CloudError::other(*why);
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM subscriptions WHERE id = ?"));
    q.addBindValue(subscriptionID);
    if (!q.exec()) return CloudError::other(sqlText(q.lastError()));
    // A delete that touched no row reports the ID as unknown.
    if (q.numRowsAffected() == 0)
        return CloudError::service(
            CloudError::unknownItem,
            QStringLiteral("Subscription not found: \"%1\"").arg(subscriptionID));
    return std::nullopt;
}

} // namespace platform
