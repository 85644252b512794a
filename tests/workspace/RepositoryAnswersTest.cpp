/*
 * Tests RepositoryAnswers' growing pause after repeated timeouts and the per-folder standing it
 * reports.
 */
#include "workspace/RepositoryAnswers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(RepositoryAnswers, PausesGrowFromFiveMinutesToAnHourAndAnAnswerStartsThemOver) {
    const std::vector<std::pair<int, std::chrono::minutes>> schedule = {
        {1, 5min}, {2, 10min}, {3, 20min}, {4, 40min}, {5, 60min}, {6, 60min}, {64, 60min}};
    for (const auto& [timeouts, pause] : schedule)
        EXPECT_EQ(RepositoryAnswers::pauseAfter(timeouts), pause) << timeouts;

    RepositoryAnswers answers;
    const auto t = RepositoryAnswers::Clock::time_point{} + 24h;
    const auto standing = [&](const QString& folder, auto at) {
        const auto s = answers.standing(folder, at);
        return std::pair{s.paused, s.answeredBefore};
    };
    EXPECT_EQ(standing("/r", t), std::pair(false, false));

    // After the first timeout at t, the folder is paused before t+5min and free from t+5min on.
    // Other folders are unaffected. The second timeout pauses it for 10 minutes.
    answers.timedOut("/r", t);
    EXPECT_EQ(standing("/r", t + 4min), std::pair(true, false));
    EXPECT_EQ(standing("/other", t + 4min), std::pair(false, false));
    EXPECT_EQ(standing("/r", t + 5min), std::pair(false, false));
    answers.timedOut("/r", t + 5min);
    EXPECT_EQ(standing("/r", t + 14min), std::pair(true, false));
    EXPECT_EQ(standing("/r", t + 15min), std::pair(false, false));

    // A whole go that came back in time: the longer limit from now on, the shortest pause next.
    answers.answered("/r");
    EXPECT_EQ(standing("/r", t + 15min), std::pair(false, true));
    answers.timedOut("/r", t + 20min);
    EXPECT_EQ(standing("/r", t + 24min), std::pair(true, true));
    EXPECT_EQ(standing("/r", t + 25min), std::pair(false, true));
}
