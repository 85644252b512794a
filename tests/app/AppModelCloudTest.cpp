// The model's cloud link: made last and wired for every model, started first, and the road
// from a phone command to the status record on a real store.

#include "analytics/Analytics.h"
#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "app/SetupChecks.h"
#include "platform/MachineIdentity.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/Notifier.h"
#include "cloud/CloudRig.h"
#include "cloud/CloudSync.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/Runtime.h"
#include "record/MachineStatus.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

using platform::CloudRecord;

namespace {

// A journal that keeps the two functions the model gives its cloud link.
class CloudJournal : public ServiceJournal {
public:
    // Keeps copies of the two callbacks and then builds the real link through the base class, so
    // the test can call them directly, even after the model is destroyed.
    std::unique_ptr<CloudSync> makeCloud(CloudSync::StatusProvider p,
                                         CloudSync::CommandHandler h) override {
        provider = p;
        handler = h;
        return ServiceJournal::makeCloud(std::move(p), std::move(h));
    }
    CloudSync::StatusProvider provider;
    CloudSync::CommandHandler handler;
};

// Each test gets a temporary home, a fake power control and a CloudRig, whose `cloud` is the store
// that statusJSON reads and seeds.
class AppModelCloud : public ::testing::Test {
protected:
    AppModelCloud() { platform::PowerControl::install(&power); }
    ~AppModelCloud() override {
        // Waits for pool work so no background task outlives the fixture. Runtime::inert is
        // global, so it is reset for the next test.
        QThreadPool::globalInstance()->waitForDone();
        Runtime::inert = false;
        platform::PowerControl::install(nullptr);
    }
    // One tick of the model's link, to its end.
    static void tick(CloudSync& cloud) {
        bool done = false;
        cloud.tick([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // Reads the status record keyed by this machine's ID. A missing record, a missing "json" field
    // or text that does not parse all give an empty object.
    QJsonObject statusJSON() {
        const auto record = rig.cloud->read("mac-status-" + MachineIdentity::machineID());
        if (!record) return {};
        return QJsonDocument::fromJson(record->string("json").value_or("").toUtf8()).object();
    }

    TempHome home;
    platform::FakePowerControl power;
    CloudRig rig;
};

} // namespace

TEST_F(AppModelCloud, EveryModelWiresItsLinkAndNoneHoldsTheModel) {
    // Inert, so building the model starts no services.
    Runtime::inert = true;
    CloudJournal journal;
    auto model = std::make_unique<AppModel>(journal);
    CloudSync* cloud = model->cloud();
    ASSERT_TRUE(cloud);
    // Before start() the link reports disabled with the reason "starting".
    EXPECT_EQ(cloud->state(), CloudSync::State::disabled("starting"));
    EXPECT_TRUE(bool(model->notifier().cloudEventSink()));
    EXPECT_TRUE(bool(model->pushLive));
    EXPECT_TRUE(bool(model->publishChanges));
    EXPECT_FALSE(bool(model->battery().onPowerChange)); // set only when services start

    // While the model is alive, the recorded provider returns a snapshot that carries the link's
    // state and the machine ID.
    const std::optional<MachineStatus> snapshot = journal.provider();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->cloud, QStringLiteral("disabled: starting"));
    EXPECT_EQ(snapshot->machineID, MachineIdentity::machineID());
    const QJsonObject extras = cloud->extrasProvider()();
    EXPECT_EQ(extras.value("jobs"), QJsonArray{});
    EXPECT_EQ(extras.value("needsYou"), 0);
    // An unknown command path is not handled.
    EXPECT_FALSE(journal.handler("/nonsense"));

    // Copied before the reset so it can still be called once the model is gone.
    const auto extrasProvider = cloud->extrasProvider();
    model.reset();
    // After the model is destroyed, every callback returns nothing rather than reaching into it.
    EXPECT_FALSE(journal.provider());
    EXPECT_FALSE(journal.handler("/test"));
    EXPECT_TRUE(extrasProvider().isEmpty());
}

TEST_F(AppModelCloud, APhoneCommandReachesTheStatusRecord) {
    CloudJournal journal;
    AppModel model(journal);
    CloudSync& cloud = *model.cloud();
    cloud.start(); // the journal starts nothing by itself
    ASSERT_TRUE(waitUntil([&] { return cloud.state().isSyncing(); }));
    EXPECT_EQ(statusJSON().value("cloud"), "disabled: starting"); // built before the tick ended
    EXPECT_TRUE(statusJSON().contains("jobs"));
    EXPECT_EQ(statusJSON().value("needsYou"), 0);
    // Once syncing, the analytics flag iphone_sync is set and the setup checks see an available
    // account.
    EXPECT_TRUE(model.analytics().flags()["iphone_sync"].toBool());
    EXPECT_EQ(SetupChecks::inputs(model).cloud->accountStatus,
              SetupChecks::Cloud::Account::available);

    ASSERT_FALSE(model.engine().isHolding());
    // The command record is named "command-" plus the machine ID. Its timestamp lies one second in
    // the future.
    CloudRecord command("Command", "command-" + MachineIdentity::machineID());
    command.set("action", QStringLiteral("/hold/on"));
    command.set("ts", QDateTime::currentDateTimeUtc().addSecs(1));
    ASSERT_TRUE(rig.cloud->seed(command));
    // One tick reads the command, turns manual hold on and rewrites the status record with holding
    // set and the state now "syncing".
    tick(cloud);
    EXPECT_TRUE(model.engine().manualOn());
    EXPECT_EQ(statusJSON().value("holding"), true);
    EXPECT_EQ(statusJSON().value("cloud"), "syncing");

    // "/test" comes back as a test event; a power change pushes at once.
    rig.cloud->clearCalls();
    command.set("action", QStringLiteral("/test"));
    // This timestamp is later than the first command's.
    command.set("ts", QDateTime::currentDateTimeUtc().addSecs(2));
    ASSERT_TRUE(rig.cloud->seed(command));
    bool polled = false;
    cloud.pollCommand([&] { polled = true; });
    ASSERT_TRUE(waitUntil([&] { return polled; }));
    // The /test command shows up as a save of an "event-" record.
    EXPECT_TRUE(waitUntil([&] { return !rig.cloud->calls().filter("save event-").isEmpty(); }));
    ASSERT_TRUE(model.battery().onPowerChange);
    rig.cloud->clearCalls();
    // A power change causes a modify of the status record without waiting for the next tick.
    model.battery().onPowerChange();
    EXPECT_TRUE(
        waitUntil([&] { return !rig.cloud->calls().filter("modify mac-status-").isEmpty(); }));
}

TEST_F(AppModelCloud, SetupChecksReadTheLinksState) {
    // A link built with empty callbacks reports itself as entitled, with no account status and no
    // state error.
    CloudSync link({}, {});
    auto cloud = SetupChecks::cloudOf(&link);
    ASSERT_TRUE(cloud);
    EXPECT_TRUE(cloud->entitled);
    EXPECT_FALSE(cloud->accountStatus);
    EXPECT_FALSE(cloud->stateError);

    link.setEntitled(false);
    link.setAccountStatus(platform::CloudAccountStatus::restricted);
    // Each setter is mirrored in cloudOf: not entitled, the restricted account mapped to
    // SetupChecks' own enum, and the error text.
    link.setState(CloudSync::State::error("offline"));
    cloud = SetupChecks::cloudOf(&link);
    EXPECT_FALSE(cloud->entitled);
    EXPECT_EQ(cloud->accountStatus, SetupChecks::Cloud::Account::restricted);
    EXPECT_EQ(cloud->stateError, QStringLiteral("offline"));
    // A null link gives no cloud inputs.
    EXPECT_FALSE(SetupChecks::cloudOf(nullptr));
}
