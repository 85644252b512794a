/*
 * Checks that WindowRouter runs only the main and onboarding handlers that were registered, that
 * registering an empty handler makes openMain a no-op again, and that a RecordingWindowRouter
 * replaces WindowRouter::current() and logs calls by name while it lives.
 */
#include "support/RecordingWindowRouter.h"
#include "ui/WindowRouter.h"

#include <gtest/gtest.h>

TEST(WindowRouter, OpensOnlyWhatRegisteredAndRecorderTakesItsPlace)
{
    WindowRouter router;
    router.openMain(); // nothing registered: nothing happens
    QStringList opened;
    router.registerMain([&] { opened << "main"; });
    router.registerOnboarding([&](Onboarding::Step s) { opened << QString::number(int(s)); });
    router.openMain();
    router.openOnboarding(Onboarding::Step::iPhone);
    router.openSettings();
    // openSettings was never registered, so it adds nothing. The iPhone step appears as 3.
    EXPECT_EQ(opened, (QStringList{"main", "3"}));
    router.registerMain({});
    router.openMain();
    EXPECT_EQ(opened.size(), 2);

    {
        RecordingWindowRouter recorder;
        WindowRouter::current().openSettings();
        WindowRouter::current().closePanel();
        EXPECT_EQ(recorder.calls, (QStringList{"settings", "closePanel"}));
    }
    EXPECT_EQ(dynamic_cast<RecordingWindowRouter*>(&WindowRouter::current()), nullptr);
    EXPECT_FALSE(Onboarding::stepFromRaw(5).has_value());
    EXPECT_EQ(Onboarding::stepFromRaw(2), Onboarding::Step::lid);
}
