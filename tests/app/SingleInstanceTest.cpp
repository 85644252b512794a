// One copy per person: the first claim wins, a later one reaches the first and asks it to show
// itself, on the session bus or, without one, through the lock file's socket.

#include "app/SingleInstance.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

void claimTwice(const SingleInstance::Place& place, bool expectBus) {
    int shown = 0;
    {
        SingleInstance first(place);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        EXPECT_EQ(first.onBus(), expectBus);
        QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });

        SingleInstance second(place);
        EXPECT_EQ(second.claim(), SingleInstance::Claim::another);
        EXPECT_TRUE(waitUntil([&] { return shown == 1; }));
    }
    // Once the first has gone, the place is free again (a crashed copy's leftovers included).
    SingleInstance later(place);
    EXPECT_EQ(later.claim(), SingleInstance::Claim::first);
}

} // namespace

TEST(SingleInstance, WithoutABusTheLockFileDecides) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    PrivateBus nowhere(/*startNow=*/false);
    claimTwice({QStringLiteral("app.tolvenor.test"), nowhere.address(), runtime.path()}, false);
}

TEST(SingleInstance, OnTheSessionBusTheNameDecides) {
    PrivateBus session;
    if (!session.running())
        GTEST_SKIP() << "no private D-Bus daemon: " << session.error().toStdString();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    claimTwice({QStringLiteral("app.tolvenor.test"), session.address(), runtime.path()}, true);
}
