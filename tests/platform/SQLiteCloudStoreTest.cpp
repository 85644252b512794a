// The cloud database on a SQLite file: records, change tags and save policies, atomic
// batches, queries, subscriptions, the file itself, and the ways it fails to open.

#include "platform/linux/SQLiteCloudStore.h"
#include "platform/CloudService.h"
#include "platform/linux/SQLiteCloudContainer.h"
#include "platform/linux/SQLiteCloudService.h"
#include "support/AnswerOf.h"
#include "support/TempHome.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <sys/stat.h>

using namespace platform;
using Policy = CloudDatabase::SavePolicy;

namespace {

using RecordAnswer = CloudResult<CloudRecord>;
using ModifyAnswer = CloudResult<CloudDatabase::PerRecord>;

// Each test gets its own temporary folder, and the store file sits in a "store" subfolder that
// does not exist yet, so the container has to make it.
class SQLiteCloud : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        container_ = std::make_unique<SQLiteCloudContainer>(CloudService::appContainer(), path());
    }
    QString path() const { return dir_.path() + "/store/cloud.sqlite"; }
    CloudDatabase& db() { return container_->privateDatabase(); }

    RecordAnswer fetch(const QString& name) {
        // answerOf waits for the callback and gives back what it was passed; these helpers
        // dereference that unchecked, so they expect an answer to arrive.
        return *answerOf<RecordAnswer>([&](auto reply) { db().fetch(name, reply); });
    }
    RecordAnswer save(const CloudRecord& r) {
        return *answerOf<RecordAnswer>([&](auto reply) { db().save(r, reply); });
    }
    ModifyAnswer modify(const std::vector<CloudRecord>& records, Policy policy,
                        bool atomically = true) {
        return *answerOf<ModifyAnswer>(
            [&](auto reply) { db().modify(records, policy, atomically, reply); });
    }
    // Saves one record as a one-record atomic batch and returns the copy kept by the store, which
    // carries the new change tag, taken from the per-record map under the record's name.
    CloudRecord saved(const CloudRecord& r, Policy policy = Policy::allKeys) {
        const ModifyAnswer a = modify({r}, policy);
        EXPECT_TRUE(a.ok());
        return a.value().at(r.recordName()).value();
    }

    QTemporaryDir dir_;
    std::unique_ptr<SQLiteCloudContainer> container_;
};

CloudRecord status(const QString& name, const QString& json) {
    CloudRecord r("MachineStatus", name);
    r.set("json", json);
    return r;
}

} // namespace

TEST_F(SQLiteCloud, KeepsEveryFieldTypeAndTagsEachSave) {
    CloudRecord r("Registry", "machine-registry");
    // The timestamp has a milliseconds part, so a round trip that kept only seconds would fail.
    const QDateTime ts = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    // The second entry holds a pipe, a space and quotes, so a list stored by joining with a
    // separator would not come back whole.
    r.set("machineIDs", QStringList{"abc", "d|e \"f\""});
    r.set("ts", ts);
    r.set("json", QStringLiteral("{\"ü\": 1}"));
    // The byte array holds a NUL, which is why its length is given as 6.
    r.set("png", QByteArray("\x89PNG\0\1", 6));
    // An empty list must come back as an empty list, not as an absent field.
    r.set("empty", QStringList{});

    const CloudRecord first = saved(r);
    const RecordAnswer back = fetch("machine-registry");
    ASSERT_TRUE(back.ok());
    // The fetched record equals the saved copy, change tag included.
    EXPECT_EQ(back.value(), first);
    EXPECT_EQ(back.value().recordType(), "Registry");
    EXPECT_EQ(back.value().date("ts"), ts);
    EXPECT_EQ(back.value().stringList("machineIDs"), (QStringList{"abc", "d|e \"f\""}));
    EXPECT_EQ(back.value().bytes("png"), QByteArray("\x89PNG\0\1", 6));
    EXPECT_EQ(back.value().stringList("empty"), QStringList{});
    // A value of another type reads as absent.
    EXPECT_FALSE(back.value().string("ts"));
    EXPECT_FALSE(back.value().stringList("json"));
    // A key that was never set also reads as absent.
    EXPECT_FALSE(back.value().string("missing"));

    // Each save gives the record a new tag; fields not sent stay.
    CloudRecord change = back.value();
    change.set("ts", ts.addSecs(5));
    // change still carries the tag from the first save, so the unchanged policy lets it through.
    const CloudRecord second = saved(change, Policy::ifServerRecordUnchanged);
    EXPECT_NE(second.changeTag(), first.changeTag());
    EXPECT_EQ(second.string("json"), QStringLiteral("{\"ü\": 1}"));
}

TEST_F(SQLiteCloud, AMissingRecordIsCodeEleven) {
    const RecordAnswer a = fetch("command-nobody");
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().code, CloudError::unknownItem);
    EXPECT_FALSE(a.error().text.isEmpty());
}

TEST_F(SQLiteCloud, IfUnchangedFailsWithTheServersCopyAllKeysOverwrites) {
    // The second save gives the record a new tag, which leaves the tag in stale out of date.
    const CloudRecord v1 = saved(status("mac-status-a", "one"));
    CloudRecord stale = v1;
    saved(status("mac-status-a", "two")); // someone else writes meanwhile

    stale.set("json", QStringLiteral("three"));
    const ModifyAnswer conflict = modify({stale}, Policy::ifServerRecordUnchanged);
    // The batch as a whole succeeds; the conflict shows only in the result under the record's
    // name, together with the copy the store holds.
    ASSERT_TRUE(conflict.ok());
    const auto& result = conflict.value().at("mac-status-a");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, CloudError::serverRecordChanged);
    ASSERT_TRUE(result.error().serverRecord);
    EXPECT_EQ(result.error().serverRecord->string("json"), QStringLiteral("two"));
    // The rejected write left the stored value alone.
    EXPECT_EQ(fetch("mac-status-a").value().string("json"), QStringLiteral("two"));

    // A record made here has no tag: under the unchanged policy it never replaces one there.
    const RecordAnswer fresh = save(status("mac-status-a", "four"));
    ASSERT_FALSE(fresh.ok());
    EXPECT_EQ(fresh.error().code, CloudError::serverRecordChanged);

    // The server's copy, changed and saved, goes through; so does any copy with all keys.
    CloudRecord merged = *result.error().serverRecord;
    merged.set("json", QStringLiteral("five"));
    EXPECT_EQ(saved(merged, Policy::ifServerRecordUnchanged).string("json"),
              QStringLiteral("five"));
    // allKeys ignores the tag and overwrites whatever is stored.
    EXPECT_EQ(saved(stale, Policy::allKeys).string("json"), QStringLiteral("three"));
}

TEST_F(SQLiteCloud, AnAtomicBatchSavesAllOrNothing) {
    const CloudRecord old = saved(status("mac-status-a", "one"));
    saved(status("mac-status-a", "two"));
    CloudRecord stale = old;
    stale.set("json", QStringLiteral("stale"));

    const ModifyAnswer atomic =
        modify({status("icon-x", "new"), stale}, Policy::ifServerRecordUnchanged, true);
    ASSERT_TRUE(atomic.ok());
    EXPECT_EQ(atomic.value().at("mac-status-a").error().code, CloudError::serverRecordChanged);
    EXPECT_EQ(atomic.value().at("icon-x").error().code, CloudError::batchRequestFailed);
    EXPECT_FALSE(fetch("icon-x").ok());

    const ModifyAnswer loose =
        modify({status("icon-x", "new"), stale}, Policy::ifServerRecordUnchanged, false);
    ASSERT_TRUE(loose.ok());
    EXPECT_TRUE(loose.value().at("icon-x").ok());
    EXPECT_FALSE(loose.value().at("mac-status-a").ok());
    EXPECT_TRUE(fetch("icon-x").ok());
}

TEST_F(SQLiteCloud, QueriesOneTypeSortedAndLimited) {
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The events are saved out of order, so the sorted result cannot simply be the order of
    // insertion.
    for (int i : {2, 0, 3, 1}) {
        CloudRecord e("Event", QStringLiteral("event-%1").arg(i));
        e.set("ts", base.addSecs(i));
        saved(e);
    }
    // A record of another type must stay out of the Event query.
    saved(status("mac-status-a", "{}"));

    CloudDatabase::Query q;
    q.recordType = "Event";
    auto all = *answerOf<CloudResult<std::vector<CloudRecord>>>(
        [&](auto reply) { db().perform(q, reply); });
    ASSERT_TRUE(all.ok());
    // With no sort and no limit, all four events come back and the MachineStatus record does not.
    EXPECT_EQ(all.value().size(), 4u);

    // With false in the sort, the expected names show that the newest ts comes first, and the
    // limit of 3 drops event-0.
    q.sort = CloudDatabase::Query::Sort{"ts", false};
    q.resultsLimit = 3;
    auto newest = *answerOf<CloudResult<std::vector<CloudRecord>>>(
        [&](auto reply) { db().perform(q, reply); });
    ASSERT_TRUE(newest.ok());
    QStringList names;
    for (const CloudRecord& r : newest.value())
        names << r.recordName();
    EXPECT_EQ(names, (QStringList{"event-3", "event-2", "event-1"}));
    EXPECT_EQ(newest.value().front().date("ts"), base.addSecs(3));
}

TEST_F(SQLiteCloud, SubscriptionsAreSavedListedAndDeleted) {
    CloudSubscription alerts;
    alerts.subscriptionID = "mundle-events-v1";
    alerts.recordType = "Event";
    alerts.notificationInfo = CloudSubscription::NotificationInfo{
        "EVENT_TITLE", {"title"}, "EVENT_BODY", {"body"}, "default"};
    CloudSubscription silent;
    // A subscription with no record type must also round trip.
    silent.subscriptionID = "zone-changes"; // not a query subscription: no record type

    for (const CloudSubscription& s : {alerts, silent}) {
        auto r = *answerOf<CloudResult<CloudSubscription>>(
            [&](auto reply) { db().saveSubscription(s, reply); });
        ASSERT_TRUE(r.ok());
    }
    auto listed = *answerOf<CloudResult<std::vector<CloudSubscription>>>(
        [&](auto reply) { db().fetchAllSubscriptions(reply); });
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 2u);
    // The whole subscription is compared, so the notification texts, their arguments and the sound
    // name must all come back.
    EXPECT_EQ(listed.value()[0], alerts);
    EXPECT_EQ(listed.value()[1], silent);

    auto gone = *answerOf<std::optional<CloudError>>(
        [&](auto reply) { db().deleteSubscription("mundle-events-v1", reply); });
    // Success answers with no error; deleting the same ID again finds nothing and gives
    // unknownItem.
    EXPECT_FALSE(gone);
    auto again = *answerOf<std::optional<CloudError>>(
        [&](auto reply) { db().deleteSubscription("mundle-events-v1", reply); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code, CloudError::unknownItem);
}

TEST_F(SQLiteCloud, AnswersOnTheCallersThreadAfterTheCallReturns) {
    bool returned = false;
    QThread* answeredOn = nullptr;
    container_->accountStatus([&](const CloudResult<CloudAccountStatus>& r) {
        // returned is set only after accountStatus returns, so an answer given from inside the
        // call would fail this.
        EXPECT_TRUE(returned);
        EXPECT_TRUE(r.ok());
        if (r.ok()) {
            EXPECT_EQ(r.value(), CloudAccountStatus::available);
        }
        answeredOn = QThread::currentThread();
    });
    returned = true;
    // The answer arrives later, so the test waits for it before checking the thread.
    ASSERT_TRUE(waitUntil([&] { return answeredOn != nullptr; }));
    EXPECT_EQ(answeredOn, QThread::currentThread());
}

TEST_F(SQLiteCloud, TheFileIsPrivateAndWriteAhead) {
    ASSERT_TRUE(save(status("mac-status-a", "{}")).ok());
    // 0x0077 covers the group and other bits of Qt's permission flags, so any of them set fails.
    EXPECT_EQ(QFileInfo(path()).permissions() & 0x0077, 0) << "group or others may read";
    // Qt reports the owner's bits both as Owner and as User flags for the current user, so this
    // means mode 0700 on the folder.
    EXPECT_EQ(QFileInfo(dir_.path() + "/store").permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // A -wal file beside the database shows the write-ahead journal is in use.
    EXPECT_TRUE(QFileInfo::exists(path() + "-wal"));
}

TEST_F(SQLiteCloud, TwoConnectionsShareTheFile) {
    // A second container on the same path, with its own connection to the file.
    SQLiteCloudContainer other(CloudService::appContainer(), path());
    saved(status("mac-status-a", "from one"));
    auto seen = *answerOf<RecordAnswer>(
        [&](auto reply) { other.privateDatabase().fetch("mac-status-a", reply); });
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value().string("json"), QStringLiteral("from one"));
}

TEST_F(SQLiteCloud, AFetchAnswersWhatTheFileHoldsNowWhoeverWroteIt) {
    // Fetches that ask again for a record are answered from what the last one read, as long
    // as nothing was written: each write below, by this connection or another, must show.
    SQLiteCloudContainer other(CloudService::appContainer(), path());
    const auto theirs = [&](const CloudRecord& r) {
        return *answerOf<ModifyAnswer>(
            [&](auto reply) { other.privateDatabase().modify({r}, Policy::allKeys, true, reply); });
    };
    const auto json = [&](const QString& name) {
        const RecordAnswer a = fetch(name);
        return a.ok() ? a.value().string("json").value_or("?") : QStringLiteral("none");
    };
    EXPECT_EQ(json("command-a"), "none");
    // Asking twice for a missing record may be answered the second time from what was read before;
    // the other connection's write must still show after that.
    EXPECT_EQ(json("command-a"), "none");
    ASSERT_TRUE(theirs(status("command-a", "stop")).ok());
    EXPECT_EQ(json("command-a"), "stop");

    const CloudRecord mine = saved(status("mac-status-a", "one"));
    const RecordAnswer first = fetch("mac-status-a");
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), mine); // the saved copy, change tag and all
    EXPECT_EQ(json("mac-status-a"), "one");
    ASSERT_TRUE(theirs(status("mac-status-a", "two")).ok());
    EXPECT_EQ(json("mac-status-a"), "two");
    saved(status("mac-status-a", "three"));
    EXPECT_EQ(json("mac-status-a"), "three");
    // mac-status-a was written three times, twice here and once by the other connection, and its
    // tag counts each of them.
    EXPECT_EQ(fetch("mac-status-a").value().changeTag(), "3");
    // Writes to another record leave this one as it was.
    EXPECT_EQ(json("command-a"), "stop");

    // A record too large to keep is read each time, and still whole.
    CloudRecord icon("AppIcon", "icon-big");
    // 3 MiB, which is 3145728 bytes; both reads must give every byte.
    icon.set("png", QByteArray(3 * 1024 * 1024, 'x'));
    saved(icon);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fetch("icon-big").value().bytes("png")->size(), 3 * 1024 * 1024);
}

TEST_F(SQLiteCloud, LettingGoWithRequestsOnTheirWayDropsTheirAnswers) {
    int answers = 0;
    // Twenty saves are started without waiting, then the container is destroyed before any answer
    // is delivered.
    for (int i = 0; i < 20; ++i)
        db().save(status(QStringLiteral("r%1").arg(i), "{}"),
                  [&](const RecordAnswer&) { ++answers; });
    container_.reset();
    // Processing events would run any answer still queued; a count of zero shows all twenty were
    // dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

TEST(SQLiteCloudStore, AStoreDeletedOrReplacedWhileOpenIsOpenedAgain) {
    using Change = std::function<void(const QString& path, const QString& folder)>;
    const auto remove = [](const QString& p) { QFile::remove(p); };
    struct Case {
        const char* what;
        Change change;
        // nullptr means only the records saved after the change are expected.
        const char* keptRecord; // a record the store at the path holds after the change
    };
    const std::vector<Case> cases{
        {"the file deleted", [&](const QString& p, const QString&) { remove(p); }, nullptr},
        {"the file deleted with its journal files",
         [&](const QString& p, const QString&) {
             // The empty suffix removes the database file itself.
             for (const char* suffix : {"", "-wal", "-shm"})
                 remove(p + suffix);
         },
         nullptr},
        {"a copy of another store put in its place",
         [](const QString& p, const QString& folder) {
             const QString copy = folder + "/copy.sqlite";
             {
                 SQLiteCloudContainer other(CloudService::appContainer(), copy);
                 auto kept = *answerOf<RecordAnswer>([&](auto reply) {
                     other.privateDatabase().save(status("theirs", "{}"), reply);
                 });
                 ASSERT_TRUE(kept.ok());
             }
             // rename puts the copy at the path in one step, so the open store finds a different
             // file under the same name.
             ASSERT_EQ(
                 ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(p).constData()),
                 0);
         },
         "theirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.path() + "/cloud.sqlite";
        {
            SQLiteCloudContainer container(CloudService::appContainer(), path);
            CloudDatabase& db = container.privateDatabase();
            const auto save = [&](const QString& name) {
                return *answerOf<RecordAnswer>(
                    [&](auto reply) { db.save(status(name, "{}"), reply); });
            };
            const auto fetch = [&](const QString& name) {
                return *answerOf<RecordAnswer>([&](auto reply) { db.fetch(name, reply); });
            };
            ASSERT_TRUE(save("old").ok());
            // databaseResets counts how often the container has opened its store again.
            EXPECT_EQ(container.databaseResets(), 0u);

            c.change(path, dir.path());
            // The first request after the change finds the new file, opens it again and still
            // succeeds.
            ASSERT_TRUE(save("new").ok());
            EXPECT_EQ(container.databaseResets(), 1u);
            // "old" lived in the file that was replaced or deleted, so it is gone.
            const RecordAnswer old = fetch("old");
            ASSERT_FALSE(old.ok());
            EXPECT_EQ(old.error().code, CloudError::unknownItem);
            if (c.keptRecord) {
                EXPECT_TRUE(fetch(c.keptRecord).ok());
            }
            // Found once; later requests go on with the new store.
            EXPECT_TRUE(save("later").ok());
            // The count stays at 1: the change is found once, not on every request.
            EXPECT_EQ(container.databaseResets(), 1u);
        }
        // What was written after the change is in the file at the path, and that file is
        // whole.
        QSqlDatabase outside = QSqlDatabase::addDatabase("QSQLITE", "outside");
        outside.setDatabaseName(path);
        ASSERT_TRUE(outside.open());
        {
            QSqlQuery q(outside);
            // SQLite answers integrity_check with one row reading "ok" when the file is whole.
            ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
            EXPECT_EQ(q.value(0).toString(), "ok");
            ASSERT_TRUE(q.exec("SELECT name FROM records ORDER BY name"));
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            // Sorted so the list matches the ORDER BY name of the query.
            QStringList wanted{"later", "new"};
            if (c.keptRecord) wanted << c.keptRecord;
            wanted.sort();
            EXPECT_EQ(names, wanted);
        }
        // Qt needs the connection closed and every handle to it released before removeDatabase;
        // the name "outside" is reused by the next case.
        outside.close();
        outside = QSqlDatabase();
        QSqlDatabase::removeDatabase("outside");
    }
}

TEST(SQLiteCloudService, TheStoreLivesInTheDataFolderOfTheHome) {
    TempHome home;
    // Without XDG_DATA_HOME the store goes under .local/share in the home; once it is set, that
    // folder is used instead.
    EXPECT_EQ(SQLiteCloudService::storePath("iCloud.app.tolvenor"),
              home.path() + "/.local/share/Tolvenor/iCloud.app.tolvenor.sqlite");
    home.env().setValue("XDG_DATA_HOME", home.path() + "/data");
    EXPECT_EQ(SQLiteCloudService::storePath("iCloud.app.tolvenor"),
              home.path() + "/data/Tolvenor/iCloud.app.tolvenor.sqlite");
    // An identifier never leads out of the folder.
    EXPECT_EQ(SQLiteCloudService::storePath("../x/y"),
              home.path() + "/data/Tolvenor/_.._x_y.sqlite");

    SQLiteCloudService service;
    EXPECT_TRUE(service.entitled());
    auto a = service.container("iCloud.app.tolvenor");
    // Asking twice for the same identifier gives the same container.
    EXPECT_EQ(a, service.container("iCloud.app.tolvenor"));
    EXPECT_EQ(a->identifier(), "iCloud.app.tolvenor");
}

// The ways the store fails to open: each fails the account-status request with a readable
// text and no code, and leaves what is there untouched.
class SQLiteCloudUnusable : public ::testing::Test {
protected:
    // Opens a container on the path, waits up to 15000 for the account status and returns its
    // error, or nothing when the status succeeds.
    std::optional<CloudError> accountError(const QString& path) {
        SQLiteCloudContainer c(CloudService::appContainer(), path);
        auto r = *answerOf<CloudResult<CloudAccountStatus>>(
            [&](auto reply) { c.accountStatus(reply); }, 15000);
        if (r.ok()) return std::nullopt;
        return r.error();
    }
    QTemporaryDir dir_;
};

TEST_F(SQLiteCloudUnusable, AFolderThatCannotBeMade) {
    // A plain file named data stands where the data folder would have to be made.
    QFile blocker(dir_.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto e = accountError(dir_.path() + "/data/Tolvenor/cloud.sqlite");
    ASSERT_TRUE(e);
    // These failures carry only a text; the code stays empty.
    EXPECT_FALSE(e->code);
    EXPECT_TRUE(e->text.contains("cannot open the cloud store")) << e->text.toStdString();
}

TEST_F(SQLiteCloudUnusable, ADamagedFileIsReportedAndKept) {
    const QString path = dir_.path() + "/cloud.sqlite";
    // 27 characters repeated 200 times, 5400 bytes in all, with no SQLite header.
    const QByteArray garbage = QByteArray("this is no database at all ").repeated(200);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    const auto e = accountError(path);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->code);
    EXPECT_TRUE(e->text.contains("not a database")) << e->text.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The damaged file is left byte for byte as it was.
    EXPECT_EQ(f.readAll(), garbage);
}

TEST_F(SQLiteCloudUnusable, ALockHeldTooLongThenLetGo) {
    const QString path = dir_.path() + "/cloud.sqlite";
    {
        // Another process's writer, in the plain journal mode, holding its lock.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "lock-holder");
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("CREATE TABLE records (name TEXT PRIMARY KEY NOT NULL, type TEXT "
                           "NOT NULL, tag INTEGER NOT NULL, modified INTEGER NOT NULL)"));
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        ASSERT_TRUE(q.exec("INSERT INTO records VALUES ('r', 'T', 1, 0)"));

        // The wait for the lock ends well before the shortest limit of the debug switches.
        static_assert(SQLiteCloudStore::busyTimeoutMs <= 2000);
        const auto e = accountError(path);
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->code);
        EXPECT_TRUE(e->text.contains("locked")) << e->text.toStdString();

        // Committing and closing releases the lock; the table made here has our records columns,
        // so the store then opens without error.
        ASSERT_TRUE(q.exec("COMMIT"));
        other.close();
    }
    // removeDatabase is called after the scope, once the handles to the connection are gone.
    QSqlDatabase::removeDatabase("lock-holder");
    EXPECT_FALSE(accountError(path));
}

namespace {
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
mode_t modeOf(const QString& path) {
    struct stat st {};
    // A failed stat gives mode 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}
} // namespace

TEST_F(SQLiteCloudUnusable, AFifoIsRefusedWithoutBlocking) {
    const QString path = dir_.path() + "/cloud.sqlite";
    // Opening a FIFO for reading waits for a writer, so the store has to see what the path is
    // before it opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const auto e = accountError(path); // an open that blocked would never answer
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->text.contains("not a regular file")) << e->text.toStdString();
    // The FIFO is still there and still a FIFO.
    EXPECT_TRUE(S_ISFIFO(modeOf(path)));
}

TEST_F(SQLiteCloudUnusable, AnotherProgramsDatabaseIsRefusedUntouched) {
    // Tables that share a name of ours but not our columns are another program's as well.
    struct Case {
        const char* name;
        std::vector<const char*> statements;
        // The text the refusal must contain to name the table or view.
        const char* refused; // what the refusal names
    };
    const std::vector<Case> cases = {
        {"a table of its own",
         {"CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)",
          "INSERT INTO users (name) VALUES ('ada')"},
         "(table \"users\")"},
        {"records of another shape",
         {"CREATE TABLE records (id INTEGER PRIMARY KEY, title TEXT, body BLOB)",
          "INSERT INTO records (title) VALUES ('invoice')"},
         "(table \"records\")"},
        {"fields of another shape",
         {"CREATE TABLE fields (name TEXT, width INTEGER)",
          "INSERT INTO fields VALUES ('total', 12)"},
         "(table \"fields\")"},
        {"subscriptions of another shape",
         {"CREATE TABLE subscriptions (email TEXT PRIMARY KEY, plan TEXT)",
          "INSERT INTO subscriptions VALUES ('a@example.invalid', 'pro')"},
         "(table \"subscriptions\")"},
        {"records as a view",
         {"CREATE VIEW records AS SELECT 1 AS name, 2 AS type, 3 AS tag, 4 AS modified"},
         "(view \"records\")"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file and its own connection name, since Qt keeps connection names
        // in one shared registry.
        const QString path = dir_.path() + "/cloud-" + QString::number(++n) + ".sqlite";
        const QString connection = "foreign-" + QString::number(n);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", connection);
            other.setDatabaseName(path);
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            for (const char* statement : c.statements)
                ASSERT_TRUE(q.exec(statement)) << statement;
            other.close();
        }
        QSqlDatabase::removeDatabase(connection);
        ::chmod(QFile::encodeName(path).constData(), 0644);
        // Snapshot of the file's bytes, to prove the refusal wrote nothing.
        const QByteArray before = bytesOf(path);

        const auto e = accountError(path);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->text.contains("another program's database")) << e->text.toStdString();
        EXPECT_TRUE(e->text.contains(c.refused)) << e->text.toStdString();
        EXPECT_EQ(bytesOf(path), before); // still the rollback journal: the header is as it was
        EXPECT_EQ(modeOf(path) & 0777, 0644u);
        // No -wal file was made, so the store never switched the journal mode.
        EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    }
}

TEST_F(SQLiteCloudUnusable, AnOlderStoreOfOursStillOpens) {
    // Our tables as an early store made them: no index, no subscriptions, the rollback journal.
    const QString path = dir_.path() + "/cloud.sqlite";
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "older");
        old.setDatabaseName(path);
        ASSERT_TRUE(old.open());
        QSqlQuery q(old);
        ASSERT_TRUE(q.exec("CREATE TABLE records (name TEXT PRIMARY KEY NOT NULL, type TEXT NOT "
                           "NULL, tag INTEGER NOT NULL, modified INTEGER NOT NULL)"));
        ASSERT_TRUE(q.exec("CREATE TABLE fields (record TEXT NOT NULL, key TEXT NOT NULL, kind "
                           "INTEGER NOT NULL, value, PRIMARY KEY (record, key))"));
        // Only records and fields exist, in the default rollback journal.
        old.close();
    }
    QSqlDatabase::removeDatabase("older");
    // The older store opens without error.
    EXPECT_FALSE(accountError(path));
}

TEST_F(SQLiteCloudUnusable, AReadOnlyStoreIsReportedAndKeepsItsMode) {
    const QString path = dir_.path() + "/cloud.sqlite";
    {
        SQLiteCloudStore store(path);
        // A direct open makes the store file at the path and is expected to give an empty result,
        // before the file is made read-only.
        ASSERT_FALSE(store.open());
    }
    ::chmod(QFile::encodeName(path).constData(), 0400);
    const QByteArray before = bytesOf(path);
    const auto e = accountError(path);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->text.contains("read-only")) << e->text.toStdString();
    // The store neither restores nor changes the file's mode, and its bytes stay the same.
    EXPECT_EQ(modeOf(path) & 0777, 0400u);
    EXPECT_EQ(bytesOf(path), before);
}
