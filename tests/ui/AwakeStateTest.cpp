/*
 * Wires AwakeState::observe to a real engine, watcher and battery. Checks that each setter fires
 * the callback, that read brings every field back, and that a destroyed context stops its
 * callback.
 */
#include "ui/panel/model/AwakeState.h"
#include "AwakeRig.h"

#include <gtest/gtest.h>
#include <QObject>

TEST(AwakeState, ReadsTheServicesAndHearsEveryChange) {
    AwakeRig r;
    QObject context;
    int heard = 0;
    AwakeState::observe(r.engine(), *r.watcher, *r.battery, &context, [&] { ++heard; });

    const auto changes = std::vector<std::function<void()>>{
        [&] { r.engine().setThermalBlocked(true); },
        [&] { r.engine().setThermalBlocked(false); },
        [&] { r.engine().setGuardrailBlocked(true); },
        [&] { r.engine().setGuardrailBlocked(false); },
        [&] { r.engine().startManual(600); }, // deadline and manual hold
        [&] { r.engine().setAgentHold(true); },
        [&] { r.engine().setLidSupportReady(!r.engine().lidSupportReady()); },
        [&] { r.engine().setLidSupportReady(!r.engine().lidSupportReady()); },
        [&] { r.engine().setLidOverride(true); },
        [&] {
            r.watcher->setMatches({"Claude Code", "Codex"});
        },
        [&] { r.battery->fixture(true, 57, false, false); },
        [&] { r.battery->setThreshold(15); },
    };
    // A change only has to raise the count, so a setter that notifies more than once still passes.
    for (size_t i = 0; i < changes.size(); ++i) {
        const int before = heard;
        changes[i]();
        EXPECT_GT(heard, before) << "change " << i;
    }

    const AwakeState s = AwakeState::read(r.engine(), *r.watcher, *r.battery);
    EXPECT_TRUE(s.manualOn);
    EXPECT_TRUE(s.agentHold);
    EXPECT_TRUE(s.isHolding);
    ASSERT_TRUE(s.remaining);
    // The hold of 600 seconds was started earlier in the test and time has passed since, so any
    // value from 590 to 600 is accepted.
    EXPECT_GT(*s.remaining, 590);
    EXPECT_LE(*s.remaining, 600);
    // The lid support flag was flipped twice, so the test compares it with the engine rather than
    // with a fixed value.
    EXPECT_EQ(s.lidSupportReady, r.engine().lidSupportReady());
    EXPECT_TRUE(s.lidOverride);
    EXPECT_EQ(s.watcherEnabled, r.watcher->enabled());
    EXPECT_EQ(s.matches, QStringList({"Claude Code", "Codex"}));
    EXPECT_TRUE(s.hasBattery);
    EXPECT_EQ(s.percent, 57);
    EXPECT_FALSE(s.onAC);
    EXPECT_EQ(s.threshold, 15);

    // Once the context is gone nothing is called.
    const int before = heard;
    int heardByGone = 0;
    {
        QObject gone;
        AwakeState::observe(r.engine(), *r.watcher, *r.battery, &gone, [&] { ++heardByGone; });
    }
    // Only the first observer, whose context still lives, may hear this change.
    r.engine().setThermalBlocked(true);
    EXPECT_GT(heard, before);
    EXPECT_EQ(heardByGone, 0);
}
