/*
 * Tests how LockMonitor follows the screen lock. start() reads the current state on a pool thread
 * and subscribes to change notices, and the read is later handed to the main thread. A notice that
 * arrives before that hand-over wins over the older read, repeated starts keep a single
 * subscription, and a monitor destroyed before the hand-over leaves no subscription behind. One
 * test runs a real LinuxScreenLock against private session and system buses.
 */
#include "machine/LockMonitor.h"
#include "platform/fake/FakeScreenLock.h"
#include "platform/linux/LinuxScreenLock.h"
#include "platform/Runtime.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QThreadPool>

namespace {

struct Installed {
    // Drains the pool before uninstalling, so no background read can reach a lock source the test
    // is about to destroy.
    explicit Installed(platform::ScreenLock* l) { platform::ScreenLock::install(l); }
    ~Installed() {
        QThreadPool::globalInstance()->waitForDone();
        platform::ScreenLock::install(nullptr);
    }
};

// Runs the start's background work to its end and delivers what it handed over.
void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace

TEST(LockMonitor, FollowsLockedHintOnTheBus) {
    PrivateBus session, system;
    if (!session.running() || !system.running()) GTEST_SKIP() << "no private D-Bus daemon";
    DesktopServices::Options options;
    options.lockedHint = true;
    DesktopServices services(session.address(), system.address(), options);
    ASSERT_TRUE(services.ready());
    platform::LinuxScreenLock screen(system.address(), session.address());
    Installed installed(&screen);

    LockMonitor monitor;
    int changes = 0;
    QObject::connect(&monitor, &LockMonitor::lockedChanged, [&] { ++changes; });
    EXPECT_FALSE(monitor.locked()); // until start
    monitor.start();
    ASSERT_TRUE(waitUntil([&] { return monitor.locked(); }));
    services.setLockedHint(false);
    ASSERT_TRUE(waitUntil([&] { return !monitor.locked(); }));
    services.setLockedHint(true);
    ASSERT_TRUE(waitUntil([&] { return monitor.locked(); }));
    // Three changes: locked on start from the initial hint, then unlocked, then locked again.
    EXPECT_EQ(changes, 3);
}

TEST(LockMonitor, ANoticeIsNewerThanTheFirstRead) {
    platform::FakeScreenLock fake;
    Installed installed(&fake);
    fake.setLocked(true);
    LockMonitor monitor;
    monitor.start();
    monitor.start(); // once only
    QThreadPool::globalInstance()->waitForDone();
    // A count of 1 shows that the second start added no subscription.
    EXPECT_EQ(fake.subscriberCount(), 1);
    // The screen unlocks after the first read, before that read reaches the main thread.
    fake.announce(false);
    // This delivers the first read's hand-over, which read locked. The notice that came after it
    // still wins.
    QCoreApplication::processEvents();
    EXPECT_FALSE(monitor.locked());
    fake.announce(true);
    // Later notices apply at once, with no event processing needed.
    EXPECT_TRUE(monitor.locked());
}

TEST(LockMonitor, WithoutNoticesTheFirstReadStands) {
    platform::FakeScreenLock fake;
    Installed installed(&fake);
    fake.setLocked(true);
    // With no notices the monitor has nothing newer, so the first read decides the state.
    fake.setNoticesAvailable(false);
    LockMonitor monitor;
    monitor.start();
    settle();
    EXPECT_TRUE(monitor.locked());
}

TEST(LockMonitor, GoneBeforeTheReadLandsAndInert) {
    platform::FakeScreenLock fake;
    Installed installed(&fake);
    fake.setLocked(true);
    {
        LockMonitor gone;
        gone.start();
        QThreadPool::globalInstance()->waitForDone();
    }
    settle(); // the hand-over finds no monitor, and its subscription is dropped
    EXPECT_EQ(fake.subscriberCount(), 0);

    Runtime::inert = true;
    LockMonitor inert;
    inert.start();
    // Runtime::inert is reset before settling. The inert monitor never read the lock and never
    // subscribed.
    Runtime::inert = false;
    settle();
    EXPECT_FALSE(inert.locked());
    EXPECT_EQ(fake.subscriberCount(), 0);
}
