// The phone channels on a real store: commands, events and alert preferences, icons, file
// changes, the machine registry, and whether a phone is linked.

#include "cloud/LinkFixture.h"
#include "cloud/RelayKey.h"
#include "support/AnswerOf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using platform::CloudError;
using platform::CloudRecord;
using platform::CloudResult;
using State = CloudSync::State;

namespace {

// Builds this machine's phone command record, named after the process-wide machine id; a null
// action or an absent ts leaves that field out, so steps can test records that lack either one.
CloudRecord command(const QString& action, std::optional<CloudRecord::Value> ts) {
    CloudRecord r("Command", "command-" + MachineIdentity::machineID());
    if (!action.isNull()) r.set("action", action);
    if (ts) r.set("ts", *ts);
    return r;
}

// A PhoneRecords record whose tokens field holds the given entries; both phone-registry and
// widget-tokens are built this way for the phone-link rule.
CloudRecord tokens(const QString& name, const QStringList& list) {
    CloudRecord r("PhoneRecords", name);
    r.set("tokens", list);
    return r;
}

// The alert preferences record: one per store, named alert-prefs, with its switches held as JSON
// text.
CloudRecord alertPrefs(const QString& json) {
    CloudRecord r("AlertPrefs", "alert-prefs");
    r.set("json", json);
    return r;
}

} // namespace

class PhoneChannels : public LinkFixture {
protected:
    // The events saved so far, by kind.
    QStringList eventKinds() {
        QStringList kinds;
        platform::CloudDatabase::Query q;
        q.recordType = "Event";
        bool done = false;
        // Goes past the injecting layer to the SQLite store underneath, so this listing is not
        // mixed into the calls the tests check.
        rig.cloud->inner().privateDatabase().perform(
            q, [&](const CloudResult<std::vector<CloudRecord>>& r) {
                if (r.ok())
                    for (const CloudRecord& e : r.value())
                        kinds << e.string("kind").value_or("?");
                done = true;
            });
        // The query answers through a callback, so the wait blocks until it returns; a failed
        // query gives an empty list.
        waitUntil([&] { return done; });
        return kinds;
    }
};

TEST_F(PhoneChannels, ACommandRunsOnceAndOnlyWhenLaterThanTheLast) {
    const QDateTime start = clock;
    // Seeded before the link starts and dated 30 s before the clock, so it must count as already
    // seen and never run.
    ASSERT_TRUE(rig.cloud->seed(command("/hold/off", start.addSecs(-30)))); // from before
    startSyncing();
    EXPECT_TRUE(handled.isEmpty()) << "a command from before the start ran";

    struct Step {
        const char* label;
        CloudRecord record;
        QStringList expected; // handled so far
    };
    // Only a record with a string action and a date ts later than the last command that ran will
    // run. The same record again, a string ts, a missing field, or a ts 2 s after start (after one
    // at 6 s) all leave the list unchanged.
    const std::vector<Step> steps = {
        {"later", command("/hold/on", start.addSecs(5)), {"/hold/on"}},
        {"same record again", command("/hold/on", start.addSecs(5)), {"/hold/on"}},
        {"same action, later", command("/hold/on", start.addSecs(6)), {"/hold/on", "/hold/on"}},
        {"without ts", command("/test", std::nullopt), {"/hold/on", "/hold/on"}},
        {"ts as a string",
         command("/test", QString("2030-01-01T00:00:00Z")),
         {"/hold/on", "/hold/on"}},
        {"without an action", command(QString(), start.addSecs(60)), {"/hold/on", "/hold/on"}},
        {"earlier than the last", command("/live", start.addSecs(2)), {"/hold/on", "/hold/on"}},
        {"later again", command("/live", start.addSecs(61)), {"/hold/on", "/hold/on", "/live"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // Saving keeps fields that are not sent: a field the step leaves out is overwritten
        // with a value of a type that reads as absent for both.
        CloudRecord fresh = s.record;
        // For example, the without-ts step gets ts set to an empty string list, which replaces the
        // 6 s date left by the step before it.
        for (const char* key : {"action", "ts"})
            if (!s.record.fields().count(key)) fresh.set(key, QStringList{});
        ASSERT_TRUE(rig.cloud->seed(fresh));
        // Both a direct poll and a tick read the command, and together they must still run each
        // new command at most once.
        run([&](auto done) { sync->pollCommand(done); });
        tick();
        EXPECT_EQ(handled, s.expected);
    }
}

TEST_F(PhoneChannels, OverlappingPollsRunACommandOnce) {
    startSyncing();
    ASSERT_TRUE(rig.cloud->seed(command("/test", clock.addSecs(1))));
    // With answers held, all three reads reach the store before any reply comes back, so their
    // handling overlaps.
    rig.cloud->holdAnswers(true);
    int finished = 0;
    sync->pollCommand([&] { ++finished; });
    sync->pollCommand([&] { ++finished; });
    sync->tick([&] { ++finished; });
    // Three held calls show that the two polls and the tick each sent a request before any of them
    // was answered.
    ASSERT_TRUE(waitUntil([&] { return rig.cloud->heldCount() == 3; }));
    rig.cloud->holdAnswers(false);
    rig.cloud->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return finished == 3; }));
    // All three reads see the same new record, yet it runs only once.
    EXPECT_EQ(handled, QStringList{"/test"});
}

TEST_F(PhoneChannels, TheCommandIsPolledOnlyWhileSyncing) {
    startSyncing();
    // With no account, the next tick moves the link to disabled.
    rig.cloud->setAccountStatus(platform::CloudAccountStatus::noAccount);
    tick();
    ASSERT_EQ(sync->state().kind, State::Kind::disabled);
    ASSERT_TRUE(rig.cloud->seed(command("/test", clock.addSecs(1))));
    rig.cloud->clearCalls();
    run([&](auto done) { sync->pollCommand(done); });
    // While not syncing, a poll must finish without touching the store: no calls at all, and the
    // seeded command never runs.
    EXPECT_TRUE(rig.cloud->calls().isEmpty());
    EXPECT_TRUE(handled.isEmpty());
}

TEST_F(PhoneChannels, EventsFollowThePhonesAlertSwitches) {
    // Seeded before start, so the first sync already reads both switches as off.
    ASSERT_TRUE(rig.cloud->seed(alertPrefs(R"({"finished": false, "test": false})")));
    startSyncing();
    ASSERT_EQ(sync->alertPrefs(), (std::map<QString, bool>{{"finished", false}, {"test", false}}));
    // finished is switched off, so that event is not saved; stalled has no entry in the
    // preferences and is saved; test is saved even though its switch is off.
    sync->publishEvent("Done", "Build finished", "finished");
    sync->publishEvent("Waiting", "Agent waits", "stalled");
    sync->publishEvent("Pong", "From the phone", "test");
    ASSERT_TRUE(waitUntil([&] { return eventKinds().size() == 2; }));
    // Waiting for two records and then settling gives a third event, sent by mistake, time to show
    // up before the exact list is checked.
    settle();
    QStringList kinds = eventKinds();
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"stalled", "test"}));

    // Each event is a new record with its four fields.
    const QStringList saves = callsStartingWith("save event-");
    ASSERT_EQ(saves.size(), 2);
    // Each event name is event- followed by an uppercase UUID, so every publish makes a new record
    // instead of overwriting an old one.
    const QRegularExpression name(
        "^save event-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (const QString& s : saves)
        EXPECT_TRUE(name.match(s).hasMatch()) << s.toStdString();
    // mid(5) drops the leading "save " to leave the record name, here the Waiting event, which was
    // saved first.
    const auto event = read(saves.first().mid(5));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->recordType(), "Event");
    EXPECT_EQ(event->string("title"), "Waiting");
    EXPECT_EQ(event->string("body"), "Agent waits");
    EXPECT_EQ(event->date("ts"), clock);

    // Bad preferences leave the last good ones in force; a failed fetch too.
    for (const QString& bad :
         {QString("{not json"), QString(R"({"finished": 1})"), QString("[true]")}) {
        ASSERT_TRUE(rig.cloud->seed(alertPrefs(bad)));
        tick();
        EXPECT_EQ(sync->alertPrefs().at("finished"), false) << bad.toStdString();
    }
    // One alert-prefs fetch fails with code 4; both switches must still be in force afterwards.
    rig.cloud->failOperation(Op::fetch, 4, "alert-prefs", 1);
    tick();
    EXPECT_EQ(sync->alertPrefs().size(), 2u);
    // An empty object clears them.
    ASSERT_TRUE(rig.cloud->seed(alertPrefs("{}")));
    tick();
    EXPECT_TRUE(sync->alertPrefs().empty());

    // While not syncing, an event is dropped for good.
    rig.cloud->failOperation(Op::accountStatus, 3, {}, 1);
    tick();
    ASSERT_EQ(sync->state(), State::error("offline"));
    rig.cloud->clearCalls();
    // Published while in error: no save appears even after a later tick, so the event was not kept
    // for later.
    sync->publishEvent("Lost", "never sent", "finished");
    tick();
    settle();
    EXPECT_TRUE(callsStartingWith("save").isEmpty());
}

TEST_F(PhoneChannels, IconsGoUpOncePerApp) {
    icons = {{"app.a", "PNG-A"}, {"app.b", "PNG-B"}};
    // app.a is listed twice and app.b appears both as an app and as a top process; app.c has no
    // picture in the icons map, and the kernel entry that snap adds has no icon id at all.
    snapshot = snap(false, std::nullopt, true, {"app.a", "app.b", "app.a"}, {"app.b", "app.c"});
    // The first batch fails as a whole; the second has app.b fail on its own, so (being
    // atomic) nothing is saved; the third goes through.
    rig.cloud->failOperation(Op::modify, 4, "icon-app.a", 1);
    rig.cloud->failRecord("icon-app.b", 4, 1);
    startSyncing();
    // After the whole-batch failure during startSyncing, the first of these ticks meets app.b's
    // own failure, the second saves both icons, and the third has nothing left to send.
    for (int i = 0; i < 3; ++i) {
        advance(15);
        tick();
    }
    EXPECT_EQ(read("icon-app.a")->bytes("png"), QByteArray("PNG-A"));
    EXPECT_EQ(read("icon-app.a")->recordType(), "AppIcon");
    EXPECT_EQ(read("icon-app.b")->bytes("png"), QByteArray("PNG-B"));
    EXPECT_FALSE(read("icon-app.c")) << "no icon, no record";
    // One batch per tick while unsent (the first tick's is not counted: the fixture clears the
    // calls after it).
    EXPECT_EQ(callsStartingWith("modify icon-").size(), 2);
    // app.c has no icon: asked once, never again; the others once per attempt.
    EXPECT_EQ(iconAsks.filter("app.c").size(), 1);
    // app.a is asked for once in each of the three attempts that send icons.
    EXPECT_EQ(iconAsks.filter("app.a").size(), 3);
    // Every icon is asked for at 64 pixels.
    EXPECT_TRUE(iconAsks.filter("@64").size() == iconAsks.size());
}

TEST_F(PhoneChannels, AStoreDeletedWhileSyncingGetsWhatWasPublishedOnceAgain) {
    icons = {{"app.a", "PNG-A"}};
    snapshot = snap(false, std::nullopt, true, {"app.a"});
    startSyncing();
    ASSERT_TRUE(read("icon-app.a"));
    ASSERT_TRUE(read("machine-registry"));
    ASSERT_TRUE(read("fleet-changed"));
    // Decodes the key from a record's json field, giving nullopt when the record is missing.
    const auto relayKey = [](const std::optional<CloudRecord>& record) {
        return record ? RelayKey::decode(record->string("json")) : std::nullopt;
    };
    const std::optional<QString> key = relayKey(read("relay-key"));
    ASSERT_TRUE(key);
    // One changed file with counts 3 and 1, so there is a changes record for the store to get back
    // later.
    run([&](auto done) { sync->publishChanges("shop/main", {{"a.cpp", "modified", 3, 1}}, done); });
    const std::optional<CloudRecord> changes = read("changes-" + id());
    ASSERT_TRUE(changes);

    const QString path = rig.dir.path() + "/cloud.sqlite";
    // Deleting the database file under the running link; the next tick must stay syncing and write
    // everything back, as the checks below show.
    ASSERT_TRUE(QFile::remove(path));
    advance(15);
    tick();
    EXPECT_TRUE(sync->state().isSyncing()) << sync->state().label().toStdString();
    {
        // What another program finds at the path (the link's own connection would read a
        // deleted file just as well).
        platform::SQLiteCloudContainer outside(platform::CloudService::appContainer(), path);
        // Fetches a record by name through the outside connection and waits for its answer.
        const auto there = [&](const QString& name) {
            return *answerOf<CloudResult<CloudRecord>>(
                [&](auto reply) { outside.privateDatabase().fetch(name, reply); });
        };
        EXPECT_TRUE(there("mac-status-" + id()).ok());
        const auto registry = there("machine-registry");
        ASSERT_TRUE(registry.ok());
        // The new registry lists only this machine, because the old list went with the deleted
        // file.
        EXPECT_EQ(registry.value().stringList("machineIDs"), QStringList{id()});
        const auto icon = there("icon-app.a");
        ASSERT_TRUE(icon.ok());
        EXPECT_EQ(icon.value().bytes("png"), QByteArray("PNG-A"));
        // The relay key is the one the relay knows, not a new one.
        const auto relay = there("relay-key");
        ASSERT_TRUE(relay.ok());
        EXPECT_EQ(relayKey(relay.value()), key);
        const auto fleet = there("fleet-changed");
        ASSERT_TRUE(fleet.ok());
        EXPECT_EQ(fleet.value().string("json"), id());
        // fleet-changed is rewritten with the current clock, 15 s after the first write.
        EXPECT_EQ(fleet.value().date("ts"), clock);
        const auto changesAgain = there("changes-" + id());
        ASSERT_TRUE(changesAgain.ok());
        EXPECT_EQ(changesAgain.value().string("json"), changes->string("json"));
        // The changes record keeps its first ts from before the 15 s advance, so it is republished
        // as it was, not stamped again.
        EXPECT_EQ(changesAgain.value().date("ts"), changes->date("ts"));
        // The phone's commands reach the program through the new store.
        CloudRecord stop = command("/hold/off", clock.addSecs(1));
        ASSERT_TRUE(answerOf<CloudResult<CloudRecord>>([&](auto reply) {
                        outside.privateDatabase().save(stop, reply);
                    })->ok());
    }
    // The command saved from outside is one second later than the clock, so the poll runs it.
    run([&](auto done) { sync->pollCommand(done); });
    EXPECT_EQ(handled, QStringList{"/hold/off"});

    // Written again once, not on every tick.
    rig.cloud->clearCalls();
    advance(15);
    tick();
    EXPECT_TRUE(callsStartingWith("modify icon-").isEmpty());
    EXPECT_TRUE(callsStartingWith("fetch machine-registry").isEmpty());
    EXPECT_TRUE(callsStartingWith("modify fleet-changed").isEmpty());
    EXPECT_TRUE(callsStartingWith("fetch relay-key").isEmpty());
    EXPECT_TRUE(callsStartingWith("modify changes-").isEmpty());
}

TEST_F(PhoneChannels, ChangesReplaceThisMachinesRecord) {
    startSyncing();
    // An empty file list still writes a record, with json set to an empty array.
    run([&](auto done) { sync->publishChanges("shop/fix-cart", {}, done); });
    auto changes = read("changes-" + id());
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->recordType(), "Changes");
    EXPECT_EQ(changes->string("key"), "shop/fix-cart");
    EXPECT_EQ(changes->string("json"), "[]");
    EXPECT_EQ(changes->date("ts"), clock);

    const std::vector<FileChangeInfo> files = {{"a.cpp", "modified", 3, 1},
                                               {"b.md", "new", std::nullopt, std::nullopt}};
    run([&](auto done) { sync->publishChanges("shop/main", files, done); });
    changes = read("changes-" + id());
    EXPECT_EQ(changes->string("key"), "shop/main");
    // The json text must hold exactly what listToJson makes of the files, and the new key replaces
    // the old one in the same record.
    EXPECT_EQ(QJsonDocument::fromJson(changes->string("json")->toUtf8()).array(),
              *FileChangeInfo::listToJson(files));
}

TEST_F(PhoneChannels, RegistrationKeepsEveryOtherMachine) {
    CloudRecord registry("Registry", "machine-registry");
    registry.set("machineIDs", QStringList{"aaaa0001"});
    ASSERT_TRUE(rig.cloud->seed(registry));
    // Another machine registers between this one's read and its save.
    rig.cloud->interpose(Op::modify, "machine-registry", [this](auto proceed) {
        // Just before this machine's save goes ahead, a second machine's id is added to the stored
        // registry, so the save meets a newer record than the one it read.
        auto theirs = *read("machine-registry");
        theirs.set("machineIDs", theirs.stringList("machineIDs").value() << "bbbb0002");
        rig.cloud->seed(theirs);
        proceed();
    });
    startSyncing();
    // Both other machines survive, and this machine's id is added after them instead of over the
    // list it first read.
    EXPECT_EQ(read("machine-registry")->stringList("machineIDs"),
              (QStringList{"aaaa0001", "bbbb0002", id()}));
}

TEST_F(PhoneChannels, RegistrationGivesUpAfterTheLastRetryAndTriesAgainNextTick) {
    int others = 0;
    // Each registration attempt is met by another machine adding itself, and the interposition
    // lasts registrationAttempts times, so every attempt meets a changed record.
    rig.cloud->interpose(
        Op::modify, "machine-registry",
        [&](auto proceed) {
            auto theirs =
                read("machine-registry").value_or(CloudRecord("Registry", "machine-registry"));
            theirs.set("machineIDs", theirs.stringList("machineIDs").value_or(QStringList())
                                         << QString("other%1").arg(++others));
            rig.cloud->seed(theirs);
            proceed();
        },
        CloudSync::registrationAttempts);
    sync->start();
    ASSERT_TRUE(waitUntil([&] { return sync->state().kind == State::Kind::error; }));
    EXPECT_EQ(sync->state(), State::error("CloudKit error 14"));
    // Each attempt is one modify; the four other ids below mean four attempts were made.
    EXPECT_EQ(callsStartingWith("modify machine-registry").size(), CloudSync::registrationAttempts);
    EXPECT_EQ(read("machine-registry")->stringList("machineIDs"),
              (QStringList{"other1", "other2", "other3", "other4"}));

    // The interposition has run out, so this tick registers on its first try and the link syncs
    // again.
    tick();
    EXPECT_TRUE(sync->state().isSyncing());
    EXPECT_EQ(read("machine-registry")->stringList("machineIDs"),
              (QStringList{"other1", "other2", "other3", "other4", id()}));
    // Once registered, the registry is not read again.
    rig.cloud->clearCalls();
    tick();
    EXPECT_TRUE(callsStartingWith("fetch machine-registry").isEmpty());
}

TEST_F(PhoneChannels, RegistrationNeverWritesAfterAFailedReadOrWhenListed) {
    CloudRecord registry("Registry", "machine-registry");
    registry.set("machineIDs", QStringList{"aaaa0001"});
    ASSERT_TRUE(rig.cloud->seed(registry));
    // The first registry read fails with code 4, so start ends in the offline error and no save is
    // tried.
    rig.cloud->failOperation(Op::fetch, 4, "machine-registry", 1);
    sync->start();
    ASSERT_TRUE(waitUntil([&] { return sync->state().kind == State::Kind::error; }));
    EXPECT_EQ(sync->state(), State::error("offline"));
    EXPECT_TRUE(callsStartingWith("modify machine-registry").isEmpty());

    // The registration's answer does not come back: not registered, so the next tick checks.
    rig.cloud->dropRecordResult("machine-registry", 1);
    // The save goes through, but its per-record answer is missing, so this tick stays in error and
    // the machine is not taken as registered.
    tick();
    EXPECT_EQ(sync->state().kind, State::Kind::error);
    // The next tick reads the registry again, finds this machine already listed, and syncs without
    // writing.
    tick();
    EXPECT_TRUE(sync->state().isSyncing());
    EXPECT_EQ(read("machine-registry")->stringList("machineIDs"), (QStringList{"aaaa0001", id()}));
    // Already listed: nothing written.
    EXPECT_EQ(callsStartingWith("modify machine-registry").size(), 1);
}

TEST_F(PhoneChannels, ThePhoneLinkIsReadEveryFiveMinutesOrWhenAsked) {
    const qint64 now = clock.toSecsSinceEpoch();
    // Dated 1000 s before now, well inside the age limit, so the phone counts as connected.
    ASSERT_TRUE(rig.cloud->seed(tokens("phone-registry", {QString("A|%1|ios").arg(now - 1000)})));
    startSyncing();
    EXPECT_EQ(sync->phone(), CloudSync::PhoneLink::connected);

    // Both fetches failing count as no records.
    rig.cloud->failOperation(Op::fetch, 4, "phone-registry", 1);
    rig.cloud->failOperation(Op::fetch, 4, "widget-tokens", 1);
    // At exactly 300 s since the last read no fetch is made; at 301 s the read runs, both fetches
    // fail, and having no records means not seen.
    advance(300);
    tick();
    EXPECT_TRUE(callsStartingWith("fetch phone-registry").isEmpty()) << "300 s is not more";
    advance(1);
    tick();
    EXPECT_EQ(sync->phone(), CloudSync::PhoneLink::notSeen);

    // Asked for: read at once, whenever it was last read.
    ASSERT_TRUE(rig.cloud->seed(tokens("widget-tokens", {"i|production|ab"})));
    // checkPhoneNow reads at once, only a moment after the last read, and a widget token alone is
    // enough to connect.
    run([&](auto done) { sync->checkPhoneNow(done); });
    EXPECT_EQ(sync->phone(), CloudSync::PhoneLink::connected);
}

TEST(CloudSyncStatic, PhoneConnectedRule) {
    // Working from 2000000000: 1997408000 is 2592000 s (30 days) earlier and does not connect,
    // while one second later does; 1996544000 is 40 days earlier.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC);
    struct Case {
        QStringList registry, widgets;
        bool connected;
    };
    // An entry counts when its middle piece parses as seconds, fractions included, and is less
    // than 30 days old; future times count, an unreadable first entry is passed over, and any
    // widget token connects whatever the registry holds.
    const std::vector<Case> cases = {
        {{}, {}, false},
        {{"A|1999999000|ios"}, {}, true},
        {{"a|1996544000|ios"}, {}, false}, // 40 days
        {{"nonsense"}, {}, false},
        {{"|123|ios"}, {}, false},                // second piece is "ios"
        {{"a|1997408000|ios"}, {}, false},        // exactly 30 days
        {{"a|1997408001|ios"}, {}, true},         // one second younger
        {{"a|1997408000.5|ios"}, {}, true},       // fractions count
        {{"a|2100000000|ios"}, {}, true},         // from the future
        {{"x", "a|1999999999.9|ios"}, {}, true},  // the first readable entry decides
        {{"a|1|ios"}, {"i|production|ab"}, true}, // any widget token
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudSync::phoneConnected(c.registry, c.widgets, now), c.connected)
            << c.registry.join(',').toStdString();
}

TEST(CloudSyncStatic, SelfTestPrintsFivePairingLines) {
    testing::internal::CaptureStdout();
    // The whole stdout is compared, so any change in the wording or order of the lines fails.
    const bool ok = CloudSync::selfTest();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "PASS pairing: no records: not connected\n"
                   "PASS pairing: fresh entry: connected\n"
                   "PASS pairing: 40-day-old entry: not connected\n"
                   "PASS pairing: garbage entry ignored\n"
                   "PASS pairing: a widget token counts\n");
}
