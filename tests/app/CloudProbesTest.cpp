// The cloud debug switches on a real store: what each writes and prints, and their time limits.

#include "app/CloudProbes.h"
#include "app/DebugCLI.h"
#include "cloud/CloudRig.h"
#include "support/AnswerOf.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using platform::CloudError;
using platform::CloudRecord;
using platform::CloudResult;
using platform::CloudSubscription;
using Op = platform::InjectingCloudContainer::Op;

namespace {

// The probe's exit code and the lines it printed.
struct Printed {
    int code;
    QStringList lines;
};

// Runs the probe while gtest captures stdout, then drops one trailing newline before splitting, so
// "a\nb\n" becomes {"a","b"} with no empty last element. Empty output gives an empty list, because
// splitting an empty QString would give {""}. Only one newline is chopped, so "a\n\n" still yields
// {"a",""}.
Printed capture(const std::function<int()>& probe) {
    testing::internal::CaptureStdout();
    const int code = probe();
    QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    if (out.endsWith('\n')) out.chop(1);
    return {code, out.isEmpty() ? QStringList() : out.split('\n')};
}

// Builds a "MachineStatus" record named "mac-status-<id>" that holds the machine's JSON text in
// its "json" field. The dump tests pair these with the ids listed in the registry record.
CloudRecord statusRecord(const QString& id, const QString& json) {
    CloudRecord r("MachineStatus", "mac-status-" + id);
    r.set("json", json);
    return r;
}

// The one "Registry" record, "machine-registry", whose "machineIDs" list tells the status dump
// which status records to read.
CloudRecord registry(const QStringList& ids) {
    CloudRecord r("Registry", "machine-registry");
    r.set("machineIDs", ids);
    return r;
}

// Blocks on the private database's fetchAllSubscriptions reply through answerOf. A missing answer
// and an error reply both give an empty vector, so a failed fetch reads the same as no
// subscriptions.
std::vector<CloudSubscription> subscriptions(platform::CloudContainer& c) {
    auto r = answerOf<CloudResult<std::vector<CloudSubscription>>>(
        [&](auto reply) { c.privateDatabase().fetchAllSubscriptions(reply); });
    return r && r->ok() ? r->value() : std::vector<CloudSubscription>{};
}

} // namespace

TEST(CloudProbes, SendCommandWritesTheMachinesCommandRecord) {
    CloudRig rig;
    // The probe reports by printing a line and returns 0; a single arrow line means the write went
    // through.
    const Printed first = capture([] { return CloudProbes::sendCommand("abcd1234", "/hold/on"); });
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.lines, QStringList{"command /hold/on \u2192 abcd1234: written OK"});
    // The record name is "command-" plus the machine id, so each machine has exactly one command
    // record and later sends land on it.
    const auto made = rig.cloud->read("command-abcd1234");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->recordType(), "Command");
    EXPECT_EQ(made->string("action"), "/hold/on");
    ASSERT_TRUE(made->date("ts"));
    // "ts" must be a send-time stamp: at most 5 seconds before the check.
    EXPECT_LE(made->date("ts")->secsTo(QDateTime::currentDateTimeUtc()), 5);

    // Again: the same record, updated.
    capture([] { return CloudProbes::sendCommand("abcd1234", "/hold/off"); });
    const auto updated = rig.cloud->read("command-abcd1234");
    EXPECT_EQ(updated->string("action"), "/hold/off");
    // A different change tag shows the second send updated the stored record instead of leaving
    // the first one in place.
    EXPECT_NE(updated->changeTag(), made->changeTag());

    // Makes the store's next modify fail with injected error 25; textFor gives the text the probe
    // is expected to print after its prefix.
    rig.cloud->failOperation(Op::modify, 25);
    const Printed failed = capture([] { return CloudProbes::sendCommand("abcd1234", "/test"); });
    // A failed write still exits 0, so only the printed line tells success from failure.
    EXPECT_EQ(failed.code, 0);
    EXPECT_EQ(failed.lines, QStringList{"command write FAILED: " +
                                        platform::InjectingCloudContainer::textFor(25)});
}

TEST(CloudProbes, DumpStatusPrintsEveryRegisteredMachine) {
    CloudRig rig;
    // A fresh store has no registry yet: nobody is registered, which is no failure.
    Printed p = capture([] { return CloudProbes::dumpStatus(); });
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.lines, QStringList{"[]"});

    // An empty registry must behave like a missing one: an empty JSON array and exit code 0.
    ASSERT_TRUE(rig.cloud->seed(registry({})));
    p = capture([] { return CloudProbes::dumpStatus(); });
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.lines, QStringList{"[]"});

    // Any other failure to read the registry is still said.
    rig.cloud->failOperation(Op::fetch, 4, "machine-registry", 1);
    // The fault is aimed at the fetch of "machine-registry" only. Unlike the missing registry of a
    // fresh store, this error is printed and no array is.
    p = capture([] { return CloudProbes::dumpStatus(); });
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.lines,
              QStringList{"dump-status failed: " + platform::InjectingCloudContainer::textFor(4)});

    // Three machines: m1 and m3 have JSON objects, and m2's status text is not JSON.
    ASSERT_TRUE(rig.cloud->seed(registry({"m1", "m2", "m3"})));
    ASSERT_TRUE(rig.cloud->seed(statusRecord("m1", R"({"host":"one","holding":true})")));
    ASSERT_TRUE(rig.cloud->seed(statusRecord("m2", "not json")));
    ASSERT_TRUE(rig.cloud->seed(statusRecord("m3", R"({"host":"three","agents":[]})")));
    p = capture([] { return CloudProbes::dumpStatus(); });
    EXPECT_EQ(p.code, 0);
    // The dump is one JSON document spread over several lines, so the lines are joined back before
    // parsing.
    const QJsonDocument doc = QJsonDocument::fromJson(p.lines.join('\n').toUtf8());
    ASSERT_TRUE(doc.isArray()) << p.lines.join('\n').toStdString();
    // Two entries, not three: m2's unparsable status is left out, and the other two keep registry
    // order, m1 first and then m3.
    ASSERT_EQ(doc.array().size(), 2);
    EXPECT_EQ(doc.array()[0].toObject().value("holding"), true);
    EXPECT_EQ(doc.array()[1].toObject().value("host"), "three");
    // A compact array would print as one line; more than four lines shows it is pretty-printed.
    EXPECT_GT(p.lines.size(), 4) << "pretty-printed";

    // A listed machine without a status record ends the dump with that error alone.
    ASSERT_TRUE(rig.cloud->seed(registry({"m1", "gone"})));
    // "gone" has no status record, so the whole run prints one error line and no partial array,
    // even though m1 could be read.
    p = capture([] { return CloudProbes::dumpStatus(); });
    ASSERT_EQ(p.lines.size(), 1);
    EXPECT_TRUE(p.lines[0].startsWith("dump-status failed: ")) << p.lines[0].toStdString();
}

TEST(CloudProbes, FireEventSavesATestEventEachTime) {
    CloudRig rig;
    for (int i = 0; i < 2; ++i) {
        const Printed p = capture([] { return CloudProbes::fireEvent(); });
        EXPECT_EQ(p.code, 0);
        EXPECT_EQ(p.lines, QStringList{"event fired OK"});
    }
    // calls() logs each store operation as text. Keeping the "save event-test-" entries shows two
    // firings made two saves under different record names, not one overwritten record.
    const QStringList saves = rig.cloud->calls().filter("save event-test-");
    ASSERT_EQ(saves.size(), 2);
    EXPECT_NE(saves[0], saves[1]);
    // mid(5) drops the five characters "save " and leaves the record name that read() takes.
    const auto event = rig.cloud->read(saves[0].mid(5));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->recordType(), "Event");
    EXPECT_EQ(event->string("title"), "Tolvenor test");
    EXPECT_EQ(event->string("body"), "Your computer can reach this phone.");
    EXPECT_TRUE(event->date("ts"));
    // The test event carries no "kind" field at all.
    EXPECT_FALSE(event->string("kind"));

    // A failing save is reported on one "event failed:" line.
    rig.cloud->failOperation(Op::save, 9);
    EXPECT_EQ(capture([] { return CloudProbes::fireEvent(); }).lines,
              QStringList{"event failed: " + platform::InjectingCloudContainer::textFor(9)});
}

TEST(CloudProbes, ArmPushCreatesTheAlertSubscription) {
    CloudRig rig;
    const Printed p = capture([] { return CloudProbes::armPush(); });
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.lines, QStringList{"arm-push: subscription created OK"});
    const auto subs = subscriptions(*rig.cloud);
    ASSERT_EQ(subs.size(), 1u);
    // armPush saves a single subscription with this fixed id, watching "Event" records.
    EXPECT_EQ(subs[0].subscriptionID, "mundle-events-v1");
    EXPECT_EQ(subs[0].recordType, "Event");
    // It fires only when an Event record is created.
    EXPECT_EQ(subs[0].firesOn, CloudSubscription::onRecordCreation);
    ASSERT_TRUE(subs[0].notificationInfo);
    // The notification info is compared whole, so changing any of its keys, field lists or the
    // last string makes this fail.
    EXPECT_EQ(*subs[0].notificationInfo,
              (CloudSubscription::NotificationInfo{
                  "EVENT_TITLE", {"title"}, "EVENT_BODY", {"body"}, "default"}));

    // An error made with CloudError::other prints its own message, not the text of a numbered
    // code.
    rig.cloud->failOperation(Op::saveSubscription, CloudError::other("no room"));
    EXPECT_EQ(capture([] { return CloudProbes::armPush(); }).lines,
              QStringList{"arm-push FAILED: no room"});
}

TEST(CloudProbes, DebugCloudWalksThePath) {
    CloudRig rig;
    // A subscription with only an id set. It lists as "?" for its record type and "info: none",
    // unlike the alert subscription armPush saves.
    CloudSubscription silent;
    silent.subscriptionID = "zone-watch";
    ASSERT_TRUE(answerOf<CloudResult<CloudSubscription>>(
        [&](auto reply) { rig.cloud->privateDatabase().saveSubscription(silent, reply); }));
    capture([] { return CloudProbes::armPush(); });
    ASSERT_TRUE(rig.cloud->seed(registry({"m1", "m2"})));
    // One seeded Event. The later "query Event: OK (2 records)" counts it plus the "probe-Event"
    // record that the run itself writes.
    CloudRecord e("Event", "event-1");
    e.set("ts", QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(rig.cloud->seed(e));

    Printed p = capture([] { return CloudProbes::debugCloud(); });
    EXPECT_EQ(p.code, 0);
    // The fixed order is account, subscription list, registry, the four probe writes, the
    // subscription probe, then two queries; the account status prints as its number.
    EXPECT_EQ(p.lines, (QStringList{
                           "account: 1 (1=available)",
                           "subscriptions: 2",
                           " - zone-watch ? info: none",
                           " - mundle-events-v1 Event info: visible",
                           "registry machines: [\"m1\", \"m2\"]",
                           "write MachineStatus: OK",
                           "write Registry: OK",
                           "write Event: OK",
                           "write Command: OK",
                           "subscription-probe: OK",
                           "query Event: OK (2 records)",
                           "query Event sorted by ts: OK (2)",
                       }));
    // The test subscription is gone again; the probe records stay, so a second run's writes
    // meet them (and print what the store answers).
    EXPECT_EQ(subscriptions(*rig.cloud).size(), 2u);
    // On the second run probe-Event already exists, so its write prints the store's conflict text.
    // The queries still find 2 records, event-1 and probe-Event.
    p = capture([] { return CloudProbes::debugCloud(); });
    EXPECT_TRUE(
        p.lines.contains("write Event: The record \"probe-Event\" was changed on the server"))
        << p.lines.join('\n').toStdString();
    EXPECT_TRUE(p.lines.contains("query Event: OK (2 records)"));
}

TEST(CloudProbes, DebugCloudReportsFailuresAndGoesOn) {
    CloudRig rig;
    // No account is not fatal: its status prints as 3 and every later step still runs.
    rig.cloud->setAccountStatus(platform::CloudAccountStatus::noAccount);
    // Only the save of "probe-Registry" fails, so the other three writes still print OK.
    rig.cloud->failOperation(Op::save, 4, "probe-Registry");
    // A failing subscription save makes the subscription probe print BLOCKED with the error, not
    // OK.
    rig.cloud->failOperation(Op::saveSubscription, 10);
    // Failing every perform call breaks both queries, the plain one and the one sorted by ts.
    rig.cloud->failOperation(Op::perform, 7);
    const Printed p = capture([] { return CloudProbes::debugCloud(); });
    using platform::InjectingCloudContainer;
    EXPECT_EQ(p.lines,
              (QStringList{
                  "account: 3 (1=available)",
                  "subscriptions: 0",
                  "registry machines: []",
                  "write MachineStatus: OK",
                  "write Registry: " + InjectingCloudContainer::textFor(4),
                  "write Event: OK",
                  "write Command: OK",
                  "subscription-probe: BLOCKED (" + InjectingCloudContainer::textFor(10) + ")",
                  "query Event FAILED: " + InjectingCloudContainer::textFor(7),
                  "query Event sorted FAILED: " + InjectingCloudContainer::textFor(7),
              }));

    rig.cloud->clearFaults();
    // When the account status itself cannot be read, the probe stops after one error line and
    // still returns 0.
    rig.cloud->failOperation(Op::accountStatus, CloudError::other("cannot open the store"));
    const Printed stopped = capture([] { return CloudProbes::debugCloud(); });
    EXPECT_EQ(stopped.code, 0);
    EXPECT_EQ(stopped.lines, QStringList{"debug-cloud error: cannot open the store"});
}

TEST(CloudProbes, TimeLimits) {
    // Default time limits in milliseconds; each probe takes its own limit as an optional argument.
    EXPECT_EQ(CloudProbes::dumpStatusLimitMs, 20000);
    EXPECT_EQ(CloudProbes::sendCommandLimitMs, 8000);
    EXPECT_EQ(CloudProbes::fireEventLimitMs, 10000);
    EXPECT_EQ(CloudProbes::armPushLimitMs, 15000);
    EXPECT_EQ(CloudProbes::debugCloudLimitMs, 15000);

    // Nothing answers: each probe ends at its limit, silent, with its timeout code.
    CloudRig rig;
    // The store now keeps every reply, so no probe ever gets an answer.
    rig.cloud->holdAnswers(true);
    // Each probe runs with a 200 ms limit and the exit code expected on timeout; only dumpStatus
    // returns 1.
    const std::vector<std::pair<std::function<int()>, int>> probes = {
        {[] { return CloudProbes::dumpStatus(200); }, 1},
        {[] { return CloudProbes::sendCommand("m", "/test", 200); }, 0},
        {[] { return CloudProbes::fireEvent(200); }, 0},
        {[] { return CloudProbes::armPush(200); }, 0},
        {[] { return CloudProbes::debugCloud(200); }, 0},
    };
    for (const auto& [probe, code] : probes) {
        const Printed p = capture(probe);
        EXPECT_EQ(p.code, code);
        // A timed-out probe prints nothing at all.
        EXPECT_TRUE(p.lines.isEmpty());
    }
    // Answers that come after the limit print nothing.
    testing::internal::CaptureStdout();
    rig.cloud->holdAnswers(false);
    rig.cloud->releaseHeld();
    // Releasing the held replies and spinning the event loop for 100 ms, with a condition that is
    // never true, delivers the late answers. The empty capture shows their callbacks print nothing
    // once their probe has given up.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CloudProbes, TheDispatcherTestsTheSwitchesInOrder) {
    CloudRig rig;
    // Without both arguments the command switch is passed over.
    EXPECT_EQ(DebugCLI::handle({"tolvenor", "--send-command", "abcd1234"}), std::nullopt);
    EXPECT_EQ(
        capture([] {
            // The word after the id is taken as the action even though it looks like a switch, so
            // "--fire-event" is sent as a command and no event is fired.
            return *DebugCLI::handle({"tolvenor", "--send-command", "abcd1234", "--fire-event"});
        }).lines,
        QStringList{"command --fire-event \u2192 abcd1234: written OK"});
    // The status dump comes before the event, the event before the subscription.
    EXPECT_TRUE(capture([] {
                    // Only the first matching switch in the dispatcher's order runs: --fire-event
                    // wins over --arm-push, whatever their order on the command line.
                    return *DebugCLI::handle({"tolvenor", "--arm-push", "--fire-event"});
                }).lines == QStringList{"event fired OK"});
    // An empty registry makes --dump-status print "[]". That output shows the dump ran before
    // --debug-cloud.
    ASSERT_TRUE(rig.cloud->seed(registry({})));
    EXPECT_EQ(capture([] {
                  return *DebugCLI::handle({"tolvenor", "--debug-cloud", "--dump-status"});
              }).lines,
              QStringList{"[]"});
}
