// The engine and the notifier over the real D-Bus backends, on private buses with stand-in
// services.

#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxLocalNotifications.h"
#include "platform/linux/LinuxPowerControl.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {

class AwakeOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session.running() || !system.running())
            GTEST_SKIP() << "no private D-Bus daemon: "
                         << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
        services = std::make_unique<DesktopServices>(session.address(), system.address(),
                                                     DesktopServices::Options{});
        ASSERT_TRUE(services->ready());
        power = std::make_unique<platform::LinuxPowerControl>(session.address(), system.address());
        local = std::make_unique<platform::LinuxLocalNotifications>(session.address());
        platform::PowerControl::install(power.get());
        platform::LocalNotifications::install(local.get());
    }
    void TearDown() override {
        platform::PowerControl::install(nullptr);
        platform::LocalNotifications::install(nullptr);
    }

    PrivateBus session;
    PrivateBus system;
    std::unique_ptr<DesktopServices> services;
    std::unique_ptr<platform::LinuxPowerControl> power;
    std::unique_ptr<platform::LinuxLocalNotifications> local;
};

} // namespace

TEST_F(AwakeOnBus, HoldsAreTakenAndReleasedOnTheBus) {
    platform::MemoryDefaults defaults;
    AwakeEngine engine(defaults);
    EXPECT_TRUE(engine.lidSupportReady()); // logind answered the probe
    engine.setKeepScreenOn(true);
    engine.setLidOverride(true);
    engine.startManual(std::nullopt);

    EXPECT_EQ(services->openLogindInhibitors("sleep"), 1);
    EXPECT_EQ(services->openLogindInhibitors("handle-lid-switch"), 1);
    ASSERT_EQ(services->screenSaverInhibits().size(), 1u);

    engine.setThermalBlocked(true);
    EXPECT_TRUE(waitUntil([&] {
        return services->openLogindInhibitors("sleep") == 0 &&
               services->openLogindInhibitors("handle-lid-switch") == 0 &&
               services->screenSaverInhibits()[0].released;
    }));

    engine.setThermalBlocked(false); // taken again without a new manual hold
    EXPECT_EQ(services->openLogindInhibitors("sleep"), 1);
    EXPECT_EQ(services->screenSaverInhibits().size(), 2u);

    engine.shutdown();
    engine.shutdown();
    EXPECT_TRUE(waitUntil([&] {
        return services->openLogindInhibitors("sleep") == 0 &&
               services->openLogindInhibitors("handle-lid-switch") == 0 &&
               services->screenSaverInhibits()[1].released;
    }));
}

TEST_F(AwakeOnBus, OneNotifyPerAllowedSend) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    QDateTime now = t0;
    Notifier notifier([&] { return now; });
    ASSERT_TRUE(waitUntil([&] { return notifier.canUseLocalNotifications(); }));

    notifier.send("one", "first", "finished", false);
    now = t0.addSecs(60);
    notifier.send("two", "too soon", "finished", false);
    now = t0.addSecs(120);
    notifier.guardrailTripped(15);

    ASSERT_TRUE(waitUntil([&] { return services->notifications().size() >= 2; }));
    waitUntil([] { return false; }, 200); // nothing else arrives
    const auto shown = services->notifications();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].summary, QStringLiteral("one"));
    EXPECT_EQ(shown[1].summary, QStringLiteral("Battery guardrail: 15%"));
    EXPECT_EQ(shown[1].body, QStringLiteral("Released the awake hold. The Mac will sleep to save "
                                            "the battery. (+1 more update in the app)"));
}

TEST(AwakeEngineWithoutBus, HoldsFailAsValuesAndAreTakenOnceTheBusIsThere) {
    PrivateBus session(/*startNow=*/false);
    PrivateBus system(/*startNow=*/false);
    platform::LinuxPowerControl power(session.address(), system.address());
    platform::PowerControl::install(&power);
    struct Restore {
        ~Restore() { platform::PowerControl::install(nullptr); }
    } restore;

    platform::MemoryDefaults defaults;
    AwakeEngine engine(defaults);
    EXPECT_FALSE(engine.lidSupportReady()); // no logind to answer the probe
    EXPECT_EQ(engine.lidSetup(), AwakeEngine::LidSetup::notInstalled);
    EXPECT_FALSE(AwakeEngine::clamshellClosed().has_value());
    engine.setKeepScreenOn(true);
    engine.startManual(std::nullopt);
    EXPECT_TRUE(engine.isHolding());

    if (!session.start() || !system.start())
        GTEST_SKIP() << "no private D-Bus daemon: "
                     << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
    DesktopServices services(session.address(), system.address(), {});
    ASSERT_TRUE(services.ready());
    engine.setManualOn(true); // the next apply takes what failed before
    EXPECT_EQ(services.openLogindInhibitors("sleep"), 1);
    EXPECT_EQ(services.screenSaverInhibits().size(), 1u);
    engine.shutdown();
    EXPECT_TRUE(waitUntil([&] { return services.openLogindInhibitors("sleep") == 0; }));
}
