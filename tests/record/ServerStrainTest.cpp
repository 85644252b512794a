/*
 * Checks how ServerStrain::of turns a dev server reading into an optional strain with a kind, a
 * value, a title and a sentence. Memory growth needs a known age, at least 1.0 GB more and at
 * least 1.5 times the earlier figure. A busy core needs 10 or more minutes at a CPU of 100 or
 * more. Durations of 130 minutes print as "2h". When both hold, growth is reported, and a paused
 * or empty reading gives nothing.
 */
#include "record/ServerStrain.h"

#include <gtest/gtest.h>

namespace {

// wasMin defaults to 45 so that growth has an age. Without one there is no strain.
ServerStrain::Reading grown(double was, double gb, int wasMin = 45) {
    ServerStrain::Reading r;
    r.gbWas = was;
    r.gb = gb;
    r.gbWasMin = wasMin;
    return r;
}

ServerStrain::Reading busy(int busyMin, int cpu) {
    ServerStrain::Reading r;
    r.busyMin = busyMin;
    r.cpu = cpu;
    return r;
}

} // namespace

TEST(ServerStrain, GrowingMemory) {
    auto s = ServerStrain::of(grown(1.2, 2.2));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, ServerStrain::Kind::growing);
    EXPECT_EQ(s->value, "2.2 GB");
    EXPECT_EQ(s->title, "Its memory keeps growing");
    EXPECT_EQ(s->sentence,
              "From 1.2 GB to 2.2 GB in the last 45m. Restarting it gives the memory back.");
    EXPECT_EQ(ServerStrain::of(grown(1.2, 2.2, 130))->sentence,
              "From 1.2 GB to 2.2 GB in the last 2h. Restarting it gives the memory back.");

    EXPECT_FALSE(ServerStrain::of(grown(1.2, 1.9))); // 1.5 times, but only 0.7 more
    EXPECT_FALSE(ServerStrain::of(grown(4.0, 5.5))); // 1.5 more, but not 1.5 times
    auto noAge = grown(1.0, 3.0);
    noAge.gbWasMin.reset();
    EXPECT_FALSE(ServerStrain::of(noAge));
}

// 2.3 to 3.3 is about 1.43 times, so only the exact 1.5 ratio of 2.2 to 3.3 passes.
TEST(ServerStrain, BoundariesHoldOnTenths) {
    // Each is exactly 1.0 GB more and at least 1.5 times: binary rounding must not lose them.
    for (auto [was, gb] : {std::pair{0.4, 1.4}, {0.9, 1.9}, {2.0, 3.0}, {0.2, 1.2}})
        EXPECT_TRUE(ServerStrain::of(grown(was, gb))) << was << " -> " << gb;
    EXPECT_TRUE(ServerStrain::of(grown(2.2, 3.3))); // exactly 1.5 times
    EXPECT_FALSE(ServerStrain::of(grown(2.3, 3.3)));
}

TEST(ServerStrain, BusyCore) {
    auto s = ServerStrain::of(busy(10, 100));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, ServerStrain::Kind::busy);
    EXPECT_EQ(s->value, "100%");
    EXPECT_EQ(s->title, "A core flat out");
    EXPECT_EQ(s->sentence, "It has kept a full core busy for 10m. Pausing or restarting it stops "
                           "the heat.");
    EXPECT_EQ(ServerStrain::of(busy(130, 250))->sentence,
              "It has kept a full core busy for 2h. Pausing or restarting it stops the heat.");
    // The value shows the CPU figure as it is, 250%, with no cap at one core.
    EXPECT_EQ(ServerStrain::of(busy(130, 250))->value, "250%");
    EXPECT_FALSE(ServerStrain::of(busy(9, 100)));
    EXPECT_FALSE(ServerStrain::of(busy(10, 99)));
}

TEST(ServerStrain, PausedSaysNothingAndGrowingWins) {
    auto both = grown(1.0, 3.0);
    both.busyMin = 60;
    both.cpu = 150;
    EXPECT_EQ(ServerStrain::of(both)->kind, ServerStrain::Kind::growing);
    both.paused = true;
    EXPECT_FALSE(ServerStrain::of(both));
    EXPECT_FALSE(ServerStrain::of(ServerStrain::Reading{}));
}
