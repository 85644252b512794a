// The lock state over the real D-Bus backend, on private buses with stand-in services.

#include "platform/linux/LinuxScreenLock.h"

#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QThread>

using platform::LinuxScreenLock;

namespace {

class ScreenLockOnBus : public ::testing::Test {
protected:
    // Skips rather than fails when either private daemon could not start, printing both error
    // texts so the cause shows in the log.
    void SetUp() override {
        if (!session.running() || !system.running())
            GTEST_SKIP() << "no private D-Bus daemon: "
                         << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
    }
    // A services object that is not ready only records a non-fatal failure; it is still returned
    // and the test goes on.
    std::unique_ptr<DesktopServices> serve(DesktopServices::Options options) {
        auto services =
            std::make_unique<DesktopServices>(session.address(), system.address(), options);
        EXPECT_TRUE(services->ready());
        return services;
    }

    PrivateBus session;
    PrivateBus system;
};

} // namespace

TEST_F(ScreenLockOnBus, FollowsTheSessionsLockedHint) {
    DesktopServices::Options options;
    options.lockedHint = true;
    options.screenSaverActive = false; // logind is asked first
    auto services = serve(options);
    // The lock takes the system bus address first and the session bus second, the reverse of the
    // order DesktopServices is given.
    LinuxScreenLock lock(system.address(), session.address());
    EXPECT_TRUE(lock.locked());

    std::vector<bool> notices;
    bool onMainThread = true;
    // Records each notice and whether it arrived on the application's main thread. Notices come
    // only while the returned subscription is held.
    auto sub = lock.follow([&](bool locked) {
        notices.push_back(locked);
        onMainThread &= QThread::currentThread() == qApp->thread();
    });
    ASSERT_TRUE(sub);
    services->setLockedHint(false);
    // One change to false should give exactly one notice, and locked() then reports the new state
    // too.
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
    EXPECT_FALSE(lock.locked());
    services->setLockedHint(true);
    ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(notices, (std::vector<bool>{false, true}));
    EXPECT_TRUE(onMainThread);

    sub.reset(); // no more notices once dropped
    services->setLockedHint(false);
    // The sleep followed by processEvents lets any stray notice queued for the main event loop
    // arrive before the count is checked.
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(ScreenLockOnBus, OutsideASessionTheUsersDisplaySessionCounts) {
    DesktopServices::Options options;
    options.sessionOfPID = false;
    options.lockedHint = true;
    auto services = serve(options);
    LinuxScreenLock lock(system.address(), session.address());
    EXPECT_TRUE(lock.locked());
    std::vector<bool> notices;
    auto sub = lock.follow([&](bool locked) { notices.push_back(locked); });
    ASSERT_TRUE(sub);
    services->setLockedHint(false);
    EXPECT_TRUE(waitUntil([&] { return notices == std::vector<bool>{false}; }));
}

TEST_F(ScreenLockOnBus, WithoutLogindTheScreenSaverTells) {
    DesktopServices::Options options;
    options.logind = false;
    // With logind absent, the screen saver's active state alone decides, both for locked() and for
    // notices.
    options.screenSaverActive = true;
    auto services = serve(options);
    LinuxScreenLock lock(system.address(), session.address());
    EXPECT_TRUE(lock.locked());
    std::vector<bool> notices;
    auto sub = lock.follow([&](bool locked) { notices.push_back(locked); });
    ASSERT_TRUE(sub);
    services->setScreenSaverActive(false);
    EXPECT_TRUE(waitUntil([&] { return notices == std::vector<bool>{false}; }));
    EXPECT_FALSE(lock.locked());
}

TEST_F(ScreenLockOnBus, NothingAnsweringMeansUnlocked) {
    DesktopServices::Options options;
    options.logind = false;
    // With no logind, screen saver or notification service answering, locked() is false and follow
    // hands back an empty subscription.
    options.screenSaver = false;
    options.notifications = false;
    auto services = serve(options);
    LinuxScreenLock lock(system.address(), session.address());
    EXPECT_FALSE(lock.locked());
    EXPECT_FALSE(lock.follow([](bool) {}));

    // Once both daemons stop, their addresses lead nowhere: building a lock must still succeed,
    // report unlocked and refuse to follow.
    system.stop();
    session.stop();
    LinuxScreenLock noBus(system.address(), session.address());
    EXPECT_FALSE(noBus.locked());
    EXPECT_FALSE(noBus.follow([](bool) {}));
}
