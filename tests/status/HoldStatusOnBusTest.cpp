// What the status record says about the hold, over the real power backend on a private bus:
// only a hold that something granted counts.

#include "app/AppModel.h"
#include "app/CommandRouter.h"
#include "app/ServiceJournal.h"
#include "awake/AwakeEngine.h"
#include "platform/linux/LinuxPowerControl.h"
#include "status/StatusBuilder.h"
#include "status/StatusRig.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

TEST(HoldStatusOnBus, HoldingOnlyWhileSomethingGrantsTheHold) {
    PrivateBus session;
    if (!session.running()) GTEST_SKIP() << session.error().toStdString();
    PrivateBus noSystem(/*startNow=*/false); // no logind at all
    // Declared before the rig, so it outlives the model that gives its holds back.
    platform::LinuxPowerControl power(session.address(), noSystem.address());
    StatusRig rig;
    // The application over the rig's fakes: the router's command reaches its engine.
    ServiceJournal journal;
    AppModel model(journal);
    platform::PowerControl::install(&power);
    AwakeEngine& engine = model.engine();
    engine.setRetryDelays({50});

    ASSERT_TRUE(CommandRouter(model, {}).handle(QStringLiteral("/hold/on")));
    ASSERT_TRUE(waitUntil([&] { return !engine.requestsInFlight(); }));
    MachineStatus status = StatusBuilder(model.statusSources()).statusPayload();
    EXPECT_TRUE(engine.isHolding()); // wanted ...
    EXPECT_FALSE(status.holding);    // ... but nothing keeps the machine awake
    EXPECT_EQ(status.state, QStringLiteral("asleep-ok"));

    // A session manager turns up and grants the next try.
    DesktopServices::Options options;
    options.sessionManager = true;
    options.screenSaver = options.notifications = false;
    DesktopServices desktop(session.address(), {}, options);
    ASSERT_TRUE(desktop.ready());
    ASSERT_TRUE(waitUntil([&] { return engine.holdInForce(); }));
    status = StatusBuilder(model.statusSources()).statusPayload();
    EXPECT_TRUE(status.holding);
    EXPECT_EQ(status.state, QStringLiteral("awake"));
    ASSERT_EQ(desktop.sessionManagerInhibits().size(), 1u);

    engine.shutdown();
    EXPECT_TRUE(waitUntil([&] { return desktop.sessionManagerInhibits()[0].released; }));
}
