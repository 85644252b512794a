/*
 * Checks the awake mode's wording as pure functions: countdown turns seconds into clock text, and
 * summary turns an AwakeState's watching, manual, remaining and lid fields into one sentence.
 */
#include "ui/panel/model/AwakeMode.h"
#include "ui/panel/model/AwakeState.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(AwakeMode, CountdownIsClockTextOfTruncatedSeconds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are dropped, not rounded, so 59.9 gives 0:59 and 3599.99 gives 59:59. Below an
    // hour the form is m:ss; from 3600 on it is h:mm:ss, with hours not wrapped at 24, so
    // 25*3600+61 gives 25:01:01. Negative values, NaN and both infinities give 0:00.
    const std::vector<std::pair<double, QString>> cases = {
        {0, "0:00"},        {59.9, "0:59"},
        {125, "2:05"},      {3599, "59:59"},
        {3599.99, "59:59"}, {3600, "1:00:00"},
        {3725, "1:02:05"},  {25 * 3600 + 61, "25:01:01"},
        {-5, "0:00"},       {-0.5, "0:00"},
        {nan, "0:00"},      {inf, "0:00"},
        {-inf, "0:00"},     {1e300, "277777777777:46:40"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(AwakeMode::countdown(seconds), text) << seconds;
}

TEST(AwakeMode, SummaryTellsTheModeInOneSentence) {
    struct Case {
        bool watching, manual;
        std::optional<double> left;
        bool lid;
        QString summary;
    };
    // A manual hold outranks watching, and its remaining time, when set, turns "always" into a
    // countdown. The lid suffix is left out when the mode is off, even with the wish set.
    const std::vector<Case> cases = {
        {false, false, std::nullopt, false, "off, sleeps normally"},
        {false, false, std::nullopt, true, "off, sleeps normally"}, // lid wish says nothing here
        {true, false, std::nullopt, false, "while agents run, then sleeps"},
        {true, false, std::nullopt, true, "while agents run, then sleeps · lid closed too"},
        {false, true, std::nullopt, false, "always, until you turn it off"},
        {true, true, std::nullopt, false, "always, until you turn it off"},
        {false, true, 5400, false, "1:30:00 left, then it sleeps"},
        {true, true, 125, true, "2:05 left, then it sleeps · lid closed too"},
        {false, true, 3599, false, "59:59 left, then it sleeps"},
        {false, true, 3600, false, "1:00:00 left, then it sleeps"},
        {false, true, 0, false, "0:00 left, then it sleeps"}, // deadline passed, not ended yet
    };
    for (const Case& c : cases) {
        AwakeState s;
        s.watcherEnabled = c.watching;
        s.manualOn = c.manual;
        s.remaining = c.left;
        s.lidOverride = c.lid;
        EXPECT_EQ(AwakeMode::summary(s), c.summary);
    }
}
