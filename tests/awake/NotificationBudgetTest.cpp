/*
 * Replays timed sequences of allow calls on a fresh NotificationBudget for each case and checks
 * every verdict and that the suppressed count equals the number of refusals. It then runs the
 * budget's own self-test and checks what it prints. The cases pin the rules: 300 s between
 * ordinary notifications, at most four in a rolling hour, and critical ones always allowed but
 * counted for both limits.
 */
#include "awake/NotificationBudget.h"

#include <gtest/gtest.h>

namespace {
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);

struct Step {
    double at; // seconds after t0
    bool critical;
    bool allowed;
};
} // namespace

TEST(NotificationBudget, AllowsAtMostFourAnHourWithFiveMinutesBetween) {
    struct Case {
        const char* label;
        std::vector<Step> steps;
    };
    // In the second case, 1204 is 301 s after 903 but is still refused because four already fall
    // within the hour. At 3601 the one from 0 is more than an hour old, so it goes.
    const std::vector<Case> cases = {
        {"299 s apart is too soon, 300 s is not",
         {{0, false, true}, {299, false, false}, {300, false, true}}},
        {"the fifth in an hour is refused until the first is an hour old",
         {{0, false, true},
          {301, false, true},
          {602, false, true},
          {903, false, true},
          {1204, false, false},
          {3601, false, true}}},
        {"a date exactly an hour old still counts",
         {{0, false, true},
          {301, false, true},
          {602, false, true},
          {903, false, true},
          {3600, false, false},
          {3600.001, false, true}}},
        {"critical ones always go and fill the hour",
         {{0, true, true},
          {15, true, true},
          {30, true, true},
          {45, true, true},
          {400, false, false}}},
        {"a critical one counts for the gap",
         {{0, false, true}, {250, true, true}, {350, false, false}}},
        {"a clock set back a day holds back only for the gap",
         {{0, false, true}, {-86400, false, false}, {-86100, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NotificationBudget budget;
        int refused = 0;
        for (const Step& s : c.steps) {
            // Offsets become whole milliseconds, so 3600.001 lands 3,600,001 ms after t0, one
            // millisecond past the hour.
            const QDateTime now = t0.addMSecs(qint64(s.at * 1000));
            EXPECT_EQ(budget.allow(s.critical, now), s.allowed) << "at " << s.at;
            refused += !s.allowed;
        }
        // Only the notifier resets the count, when one goes out.
        EXPECT_EQ(budget.suppressed, refused);
    }
}

TEST(NotificationBudget, SelfTestPasses) {
    testing::internal::CaptureStdout();
    const bool ok = NotificationBudget::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << out;
    // The self-test is expected to print exactly five lines with no FAIL among them. Its output is
    // attached to the failure message when it reports false.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
    EXPECT_EQ(out.find("FAIL"), std::string::npos);
}
