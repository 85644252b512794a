/*
 * Table tests for Format's duration and age text and for the plural and Feedback helpers. Each
 * table pairs an input with the exact expected string, and the loops stream the input so a failure
 * names its case.
 */
#include "platform/Format.h"
#include "app/Feedback.h"

#include <gtest/gtest.h>
#include <QStringList>

TEST(Format, Seconds) {
    // No hour unit: 3661 reads "61m 1s". A zero seconds part is dropped, 60 reads "1m", and any
    // negative value stays in plain seconds, even -3600.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0s"},     {59, "59s"},   {-1, "-1s"},      {-5, "-5s"},       {60, "1m"},
        {61, "1m 1s"}, {3600, "60m"}, {3661, "61m 1s"}, {-3600, "-3600s"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Format::seconds(in), out) << in;
}

TEST(Format, AgeSwitchesToDaysAtTwoDays) {
    // The input is minutes; whole units are truncated, so 119 reads "1h" and 4319 (just under
    // three days) reads "2d".
    const std::pair<int64_t, const char*> cases[] = {
        {-3, "-3m"},   {0, "0m"},     {59, "59m"},  {60, "1h"},   {119, "1h"},
        {1440, "24h"}, {2879, "47h"}, {2880, "2d"}, {4319, "2d"}, {4320, "3d"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Format::age(in), out) << in;
}

TEST(Format, AgoSwitchesToDaysAtOneDay) {
    // Zero and negative read "just now"; days start at 1440 and truncate, 4000 / 1440 = 2.78
    // giving "2d ago".
    const std::pair<int64_t, const char*> cases[] = {
        {0, "just now"}, {-3, "just now"},  {1, "1m ago"},    {59, "59m ago"},
        {60, "1h ago"},  {1439, "23h ago"}, {1440, "1d ago"}, {4000, "2d ago"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Format::ago(in), out) << in;
}

TEST(Format, Plural) {
    // Only exactly 1 stays singular, so 0 and -1 take the plural ending.
    EXPECT_EQ(plural(1, "core"), "1 core");
    EXPECT_EQ(plural(0, "core"), "0 cores");
    EXPECT_EQ(plural(-1, "core"), "-1 cores");
    EXPECT_EQ(plural(2, "process"), "2 processes");
    EXPECT_EQ(plural(2, "class"), "2 classes");
    EXPECT_EQ(plural(2, "Pass"), "2 Passes");
    EXPECT_EQ(plural(2, "PASS"), "2 PASSs"); // only a lower-case s takes "es"
    EXPECT_EQ(plural(1, "class"), "1 class");
}

TEST(Feedback, VersionIsAlwaysThreeNumbers) {
    // Missing parts are padded with zeros, parts past three are dropped, reading stops at the
    // first non-digit ("0-18-amd64" gives 0), and "04" reads 4. Text with no leading number gives
    // an empty result.
    EXPECT_EQ(Feedback::versionTriple("15.0"), "15.0.0");
    EXPECT_EQ(Feedback::versionTriple("12"), "12.0.0");
    EXPECT_EQ(Feedback::versionTriple("14.5.1.9"), "14.5.1");
    EXPECT_EQ(Feedback::versionTriple("6.1.0-18-amd64"), "6.1.0");
    EXPECT_EQ(Feedback::versionTriple("22.04"), "22.4.0");
    EXPECT_FALSE(Feedback::versionTriple("n/a"));
    EXPECT_FALSE(Feedback::versionTriple(""));
}

TEST(Feedback, SystemLineNamesTheRunningSystem) {
    const QString line = Feedback::system("Linux");
    ASSERT_TRUE(line.startsWith("Linux "));
    // mid(6) skips "Linux " and the rest must be three whole numbers.
    const QStringList parts = line.mid(6).split('.');
    ASSERT_EQ(parts.size(), 3) << line.toStdString();
    for (const QString& p : parts) {
        bool ok = false;
        p.toInt(&ok);
        EXPECT_TRUE(ok) << line.toStdString();
    }
}

TEST(Format, MinutesAreWholeAndNeverBelowOne) {
    // Whole minutes are truncated and never below one: 3599 / 60 = 59.98 gives "59m", and 0 or -30
    // give "1m". From an hour on, a zero minute count is kept ("1h 0m"), 7500 = 2 × 3600 + 300
    // gives "2h 5m", and hours are not capped.
    const std::pair<double, const char*> cases[] = {
        {0, "1m"},       {59, "1m"},      {89, "1m"},  {120, "2m"},         {3599, "59m"},
        {3600, "1h 0m"}, {7500, "2h 5m"}, {-30, "1m"}, {360000, "100h 0m"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Format::minutes(seconds), text) << seconds;
}
