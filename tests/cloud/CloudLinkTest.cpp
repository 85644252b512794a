// The cloud link's life and tick on a real store: start, the status record and its JSON, the
// states and their texts, the fleet signal, the pushes.

#include "cloud/LinkFixture.h"
#include "platform/Runtime.h"

#include <limits>
#include <QJsonArray>
#include <QJsonDocument>

using platform::CloudAccountStatus;
using platform::CloudError;
using platform::CloudRecord;
using State = CloudSync::State;

namespace {
// An absent record, or one without a json string, yields an empty object because the empty text
// does not parse.
QJsonObject jsonOf(const std::optional<CloudRecord>& r) {
    if (!r) return {};
    return QJsonDocument::fromJson(r->string("json").value_or(QString()).toUtf8()).object();
}
} // namespace

// A named subclass so the TEST_F names read CloudLink.
class CloudLink : public LinkFixture {};

TEST_F(CloudLink, ATickWalksItsStepsAndWritesTheStatusRecord) {
    // The link starts disabled("starting"). start runs the first tick, and waitUntil waits for the
    // state to turn to syncing.
    EXPECT_EQ(sync->state(), State::disabled("starting"));
    snapshot = snap(true, 85);
    sync->setExtrasProvider([] { return QJsonObject{{"jobs", QJsonArray{}}, {"needsYou", 2}}; });
    sync->start();
    ASSERT_TRUE(waitUntil([&] { return sync->state().isSyncing(); }));
    EXPECT_EQ(rig.service.asked(), QStringList{"iCloud.app.tolvenor"});
    // The exact order of the first tick: account status, the command poll, the status record
    // fetched then saved, the fleet signal, the widget push, alert preferences, the phone
    // registry, and this machine's registration in the machine registry.
    EXPECT_EQ(rig.cloud->calls(),
              (QStringList{"accountStatus", "fetch command-" + id(), "fetch mac-status-" + id(),
                           "modify mac-status-" + id(), "modify fleet-changed",
                           // The widget push after the signal: the relay key made, the tokens.
                           "fetch relay-key", "modify relay-key", "fetch widget-tokens",
                           "fetch alert-prefs", "fetch phone-registry", "fetch widget-tokens",
                           "fetch machine-registry", "modify machine-registry"}));
    EXPECT_EQ(sync->lastPush(), clock);
    EXPECT_EQ(sync->accountStatus(), CloudAccountStatus::available);
    EXPECT_EQ(sync->phone(), CloudSync::PhoneLink::notSeen);

    const auto status = read("mac-status-" + id());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->recordType(), "MachineStatus");
    EXPECT_EQ(status->date("ts"), clock);
    const QJsonObject json = jsonOf(status);
    EXPECT_EQ(json.value("holding"), true);
    EXPECT_EQ(json.value("needsYou"), 2);
    EXPECT_EQ(json.value("jobs"), QJsonArray{});
    // The fleet signal is a MachineStatus record whose json field holds this machine's id rather
    // than a status.
    const auto fleet = read("fleet-changed");
    ASSERT_TRUE(fleet);
    EXPECT_EQ(fleet->string("json"), id());
    EXPECT_EQ(fleet->recordType(), "MachineStatus");
    const auto registry = read("machine-registry");
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->recordType(), "Registry");
    EXPECT_EQ(registry->stringList("machineIDs"), QStringList{id()});

    // The steady state: the status record is updated in place; no signal for the same glance,
    // no phone check within 300 s, no second registration.
    rig.cloud->clearCalls();
    advance(15);
    snapshot = snap(true, 84);
    tick();
    EXPECT_EQ(rig.cloud->calls(),
              (QStringList{"accountStatus", "fetch command-" + id(), "fetch mac-status-" + id(),
                           "modify mac-status-" + id(), "fetch alert-prefs"}));
    const auto updated = read("mac-status-" + id());
    ASSERT_TRUE(updated);
    // A new change tag with the same record name shows that the fetched record was updated rather
    // than left as it was.
    EXPECT_NE(updated->changeTag(), status->changeTag());
    EXPECT_EQ(updated->date("ts"), clock);
    EXPECT_EQ(jsonOf(updated).value("battery").toObject().value("percent"), 84);
    EXPECT_EQ(sync->lastPush(), clock);
}

// Each case injects one fault, ticks, and checks four things: the state label, the account status,
// an unchanged lastPush, and that later steps never ran. It then checks that recovery needs only
// one clean tick.
TEST_F(CloudLink, FailuresSetTheStateAndStopTheTick) {
    struct Case {
        const char* label;
        std::function<void(platform::InjectingCloudContainer&)> inject;
        State state;
        std::optional<CloudAccountStatus> account;
    };
    const QString status = "mac-status-" + id();
    using Op = platform::InjectingCloudContainer::Op;
    const std::vector<Case> cases = {
        {"account request offline", [](auto& c) { c.failOperation(Op::accountStatus, 4); },
         State::error("offline"), std::nullopt},
        {"not determinable",
         [](auto& c) { c.setAccountStatus(CloudAccountStatus::couldNotDetermine); },
         State::disabled("iCloud not signed in on this Mac"),
         CloudAccountStatus::couldNotDetermine},
        {"restricted", [](auto& c) { c.setAccountStatus(CloudAccountStatus::restricted); },
         State::disabled("iCloud not signed in on this Mac"), CloudAccountStatus::restricted},
        {"no account", [](auto& c) { c.setAccountStatus(CloudAccountStatus::noAccount); },
         State::disabled("iCloud not signed in on this Mac"), CloudAccountStatus::noAccount},
        {"temporarily unavailable",
         [](auto& c) { c.setAccountStatus(CloudAccountStatus::temporarilyUnavailable); },
         State::disabled("iCloud not signed in on this Mac"),
         CloudAccountStatus::temporarilyUnavailable},
        {"status save: network unavailable",
         [status](auto& c) { c.failOperation(Op::modify, 3, status); }, State::error("offline"),
         CloudAccountStatus::available},
        {"status save: network failure",
         [status](auto& c) { c.failOperation(Op::modify, 4, status); }, State::error("offline"),
         CloudAccountStatus::available},
        {"status save: quota", [status](auto& c) { c.failOperation(Op::modify, 25, status); },
         State::error("iCloud storage full"), CloudAccountStatus::available},
        {"status save: not authenticated",
         [status](auto& c) { c.failOperation(Op::modify, 9, status); },
         State::error("iCloud not signed in"), CloudAccountStatus::available},
        {"status save: rate limited", [status](auto& c) { c.failOperation(Op::modify, 7, status); },
         State::error("CloudKit error 7"), CloudAccountStatus::available},
        {"status record's own result", [status](auto& c) { c.failRecord(status, 14); },
         State::error("CloudKit error 14"), CloudAccountStatus::available},
        {"the store's own failure",
         [status](auto& c) {
             c.failOperation(Op::modify, CloudError::other("disk I/O error"), status);
         },
         State::error("disk I/O error"), CloudAccountStatus::available},
    };
    startSyncing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        advance(15);
        const auto lastPush = sync->lastPush();
        rig.cloud->clearCalls();
        // By the labels, both network codes read as offline, the quota code as storage full, the
        // authentication code as not signed in, and any other code as "CloudKit error N". A store
        // error keeps its own message.
        c.inject(*rig.cloud);
        tick();
        EXPECT_EQ(sync->state(), c.state) << sync->state().label().toStdString();
        // A case that names no account status compares the current value with itself, so only
        // cases that name one check it.
        EXPECT_EQ(sync->accountStatus(), c.account.value_or(*sync->accountStatus()));
        EXPECT_EQ(sync->lastPush(), lastPush);
        // The alert-prefs fetch comes late in a tick, so its absence shows the tick stopped at the
        // failure.
        EXPECT_TRUE(callsStartingWith("fetch alert-prefs").isEmpty()) << "later steps ran";

        // Pushes and the poll are off until a tick succeeds again.
        rig.cloud->clearCalls();
        // While the link is in error, every push, poll and event publish returns without touching
        // the container.
        run([&](auto done) { sync->pushNow(done); });
        run([&](auto done) { sync->pushLive(done); });
        run([&](auto done) { sync->pollCommand(done); });
        sync->publishEvent("t", "b", "test");
        EXPECT_TRUE(rig.cloud->calls().isEmpty()) << rig.cloud->calls().join(' ').toStdString();

        rig.cloud->clearFaults();
        tick();
        // Clearing the faults and ticking once restores syncing and moves lastPush to the current
        // clock.
        EXPECT_TRUE(sync->state().isSyncing());
        EXPECT_EQ(sync->lastPush(), clock);
    }
}

TEST_F(CloudLink, AFailedStatusFetchStillWritesAFreshRecord) {
    startSyncing();
    // Only the first fetch of the status record fails. The tick then saves a fresh record carrying
    // the new snapshot and stays syncing.
    rig.cloud->failOperation(Op::fetch, 4, "mac-status-" + id(), 1);
    snapshot = snap(true);
    advance(15);
    tick();
    EXPECT_TRUE(sync->state().isSyncing());
    EXPECT_EQ(jsonOf(read("mac-status-" + id())).value("holding"), true);
}

TEST_F(CloudLink, WithoutTheEntitlementItStaysOff) {
    rig.service.setEntitled(false);
    int entitledChanges = 0;
    QObject::connect(sync.get(), &CloudSync::entitledChanged, [&] { ++entitledChanges; });
    // Without the entitlement, start emits entitledChanged once, leaves no container, and later
    // ticks ask nothing of the cloud.
    sync->start();
    EXPECT_FALSE(sync->entitled());
    EXPECT_EQ(entitledChanges, 1);
    EXPECT_EQ(sync->state(), State::disabled("build not signed for iCloud"));
    EXPECT_FALSE(sync->container());
    tick();
    settle();
    EXPECT_TRUE(rig.cloud->calls().isEmpty());
    EXPECT_TRUE(rig.service.asked().isEmpty());
}

TEST_F(CloudLink, InertSetsTheCommandTimeAndNothingElse) {
    Runtime::inert = true;
    sync->start();
    // Inert is cleared right after start. The calls that follow still make no cloud request, so an
    // inert start leaves the link off and only sets the command time.
    Runtime::inert = false;
    EXPECT_EQ(sync->lastCommandTS(), clock);
    EXPECT_EQ(sync->state(), State::disabled("starting"));
    EXPECT_FALSE(sync->container());
    tick();
    run([&](auto done) { sync->pushNow(done); });
    run([&](auto done) { sync->pollCommand(done); });
    run([&](auto done) { sync->publishChanges("p/c", {}, done); });
    run([&](auto done) { sync->checkPhoneNow(done); });
    sync->publishEvent("t", "b", "test");
    settle();
    EXPECT_TRUE(rig.cloud->calls().isEmpty());
    EXPECT_TRUE(rig.service.asked().isEmpty());
    EXPECT_FALSE(sync->lastPush());
}

// statusJSON starts from the snapshot's JSON and lets each extras key replace the snapshot's key
// of the same name. The result is compact, on one line.
TEST(CloudSyncStatic, StatusJSONMergesTheExtras) {
    MachineStatus s = LinkFixture::snap(true);
    const QJsonObject plain = *s.toJson();
    QJsonObject replaced = plain;
    replaced.insert("holding", "overridden");
    replaced.insert("needsYou", 0);
    struct Case {
        const char* label;
        std::optional<MachineStatus> snapshot;
        QJsonObject extras;
        QJsonObject expected;
    };
    const std::vector<Case> cases = {
        {"nothing", std::nullopt, {}, {}},
        {"extras alone",
         std::nullopt,
         {{"needsYou", 1}, {"jobs", QJsonArray{}}},
         {{"needsYou", 1}, {"jobs", QJsonArray{}}}},
        {"snapshot alone", s, {}, plain},
        {"an extras key replaces the snapshot's",
         s,
         {{"holding", "overridden"}, {"needsYou", 0}},
         replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray bytes = CloudSync::statusJSON(c.snapshot, c.extras);
        EXPECT_EQ(QJsonDocument::fromJson(bytes).object(), c.expected);
        EXPECT_FALSE(bytes.contains('\n'));
    }
    // With neither snapshot nor extras, the bytes are exactly "{}".
    EXPECT_EQ(CloudSync::statusJSON(std::nullopt, {}), "{}");
    // A snapshot that cannot be encoded counts as none.
    s.temp = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CloudSync::statusJSON(s, {}), "{}");
    EXPECT_EQ(QJsonDocument::fromJson(CloudSync::statusJSON(s, {{"needsYou", 2}})).object(),
              (QJsonObject{{"needsYou", 2}}));
}

TEST(CloudSyncStatic, GlanceKeyTakesFourParts) {
    const auto snap = [](std::optional<int> percent, bool onAC = true) {
        return LinkFixture::snap(false, percent, onAC);
    };
    MachineStatus holding = snap(85);
    holding.holding = true;
    // Four parts joined by semicolons: holding, load, memoryCritical, and the battery's tenth with
    // the AC flag. 85% on AC gives "8|true", and with no percent the last part is empty.
    EXPECT_EQ(CloudSync::glanceKey(holding), "true;;false;8|true");
    EXPECT_EQ(CloudSync::glanceKey(snap(std::nullopt)), "false;;false;");
    MachineStatus loaded = snap(100, false);
    loaded.load = "heavy";
    loaded.memoryCritical = true;
    EXPECT_EQ(CloudSync::glanceKey(loaded), "false;heavy;true;10|false");
    // Within one tenth of the battery, and for any other field, the key stays.
    MachineStatus busy = snap(79);
    busy.cpu = 99;
    EXPECT_EQ(CloudSync::glanceKey(busy), CloudSync::glanceKey(snap(71)));
}

// A signal goes out when the glance key has changed and more than 120 s have passed since the last
// one, or at once on pushNow. signals_ counts save attempts, failed ones included.
TEST_F(CloudLink, TheFleetSignalFollowsTheGlanceKeyTwoMinutesApart) {
    int needsYou = 0;
    sync->setExtrasProvider([&] { return QJsonObject{{"needsYou", needsYou}}; });
    startSyncing(); // the first tick signals
    const auto signals_ = [&] { return callsStartingWith("modify fleet-changed").size(); };

    advance(15);
    tick();
    EXPECT_EQ(signals_(), 0) << "same key";

    snapshot = snap(true);
    // Holding changes the key, but only 60 s have passed since the first tick's signal.
    advance(45); // 60 s after the last signal
    tick();
    EXPECT_EQ(signals_(), 0) << "changed within 120 s";
    run([&](auto done) { sync->pushNow(done); });
    // pushNow ignores the 120 s spacing and sends the changed key at once.
    EXPECT_EQ(signals_(), 1) << "urgent";

    needsYou = 3; // a waiting job changes the key too
    advance(120);
    tick();
    EXPECT_EQ(signals_(), 1) << "exactly 120 s is not more than 120 s";
    advance(1);
    // A save that fails, or whose result does not come back, leaves the key for next time.
    rig.cloud->failOperation(Op::modify, 4, "fleet-changed", 1);
    tick();
    rig.cloud->dropRecordResult("fleet-changed", 1);
    tick();
    // Trace from 121 s after the urgent signal: a failed save is attempt 2, a save with no result
    // back is attempt 3, and the next tick succeeds as attempt 4. The tick after that finds the
    // key already sent and makes no attempt, and neither failure restarted the 120 s wait.
    EXPECT_EQ(signals_(), 3);
    tick();
    EXPECT_EQ(signals_(), 4);
    tick();
    EXPECT_EQ(signals_(), 4);
    EXPECT_EQ(read("fleet-changed")->date("ts"), clock);

    // No snapshot, no signal, and "{}" for the status.
    snapshot.reset();
    sync->setExtrasProvider([] { return QJsonObject(); });
    // 500 s is well past the spacing, so it is the missing snapshot, not timing, that keeps the
    // signal back.
    advance(500);
    tick();
    EXPECT_EQ(signals_(), 4);
    EXPECT_EQ(read("mac-status-" + id())->string("json"), "{}");
}

TEST_F(CloudLink, PushLiveWritesTheStatusRecordOnly) {
    // pushLive only fetches and saves the status record, and it leaves lastPush at the last tick's
    // time, one second behind the clock.
    startSyncing();
    snapshot = snap(true);
    advance(1);
    run([&](auto done) { sync->pushLive(done); });
    EXPECT_EQ(rig.cloud->calls(),
              (QStringList{"fetch mac-status-" + id(), "modify mac-status-" + id()}));
    EXPECT_EQ(jsonOf(read("mac-status-" + id())).value("holding"), true);
    EXPECT_EQ(sync->lastPush(), clock.addSecs(-1));
}
