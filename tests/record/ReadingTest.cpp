// Reading levels of the vitals and the staleness test, from a snapshot alone.

#include "record/Reading.h"
#include "record/MacLoad.h"
#include "record/MachineStatus.h"

#include <gtest/gtest.h>

namespace {

std::vector<double> repeated(size_t n, double value) {
    return std::vector<double>(n, value);
}

} // namespace

// readingFromRaw accepts only the integers 0 to 2 and gives nullopt for 3 or -1. Levels compare by
// severity: calm, then notice, then harm. macLoadFromRaw is case-sensitive, so "Exhausted" is
// rejected. rawValue gives back the lowercase word.
TEST(Reading, RawValuesAndOrder) {
    EXPECT_EQ(readingFromRaw(0), Reading::calm);
    EXPECT_EQ(readingFromRaw(2), Reading::harm);
    EXPECT_EQ(readingFromRaw(3), std::nullopt);
    EXPECT_EQ(readingFromRaw(-1), std::nullopt);
    EXPECT_LT(Reading::notice, Reading::harm);
    EXPECT_GT(Reading::notice, Reading::calm);
    EXPECT_EQ(macLoadFromRaw("exhausted"), MacLoad::exhausted);
    EXPECT_EQ(macLoadFromRaw("Exhausted"), std::nullopt);
    EXPECT_EQ(rawValue(MacLoad::throttled), QStringLiteral("throttled"));
}

// The cases expect notice once the last 60 readings are all at 85 or more. Fifty-nine readings at
// 100 stay calm, and one 84.9 inside the window undoes the level. A quiet start before the last 60
// does not matter, and even 200 readings at 100 never reach harm.
TEST(Reading, CPUNeedsFifteenMinutesAtEightyFiveOrMore) {
    std::vector<double> mixed = repeated(60, 10);
    mixed.insert(mixed.end(), 60, 90);
    std::vector<double> oneDip = repeated(60, 90);
    oneDip[30] = 84.9;
    // An absent history stands for no readings yet and must read calm, not notice.
    const struct {
        std::optional<std::vector<double>> history;
        Reading expected;
    } cases[] = {
        {std::nullopt, Reading::calm},
        {repeated(59, 100), Reading::calm},
        {repeated(60, 85), Reading::notice},
        {mixed, Reading::notice},
        {oneDip, Reading::calm},
        {repeated(200, 100), Reading::notice}, // never harm
    };
    for (const auto& c : cases) {
        MachineStatus s;
        s.cpuHistory = c.history;
        // The streamed size, 0 when the history is absent, tells which case failed.
        EXPECT_EQ(s.cpuReading(), c.expected) << (c.history ? c.history->size() : 0);
    }
}

// The expected level is the higher of the two parts. Thermal state 1 gives notice, 2 or 3 give
// harm, and -1 gives calm. A temperature of 95 gives notice, 94.9 calm and 110 harm. So {1, 112}
// is harm from the temperature, and both absent is calm.
TEST(Reading, HeatIsTheHigherOfStateAndTemperature) {
    const struct {
        std::optional<qint64> thermal;
        std::optional<double> temp;
        Reading expected;
    } cases[] = {
        {1, 50, Reading::notice},
        {0, 95, Reading::notice},
        {0, 94.9, Reading::calm},
        {0, 110, Reading::harm},
        {2, std::nullopt, Reading::harm},
        {3, std::nullopt, Reading::harm},
        {std::nullopt, std::nullopt, Reading::calm},
        {1, 112, Reading::harm},
        {-1, 20, Reading::calm},
    };
    for (const auto& c : cases) {
        MachineStatus s;
        s.thermal = c.thermal;
        s.temp = c.temp;
        // value_or(-9) marks an absent part in the failure message.
        EXPECT_EQ(s.heatReading(), c.expected)
            << c.thermal.value_or(-9) << " " << c.temp.value_or(-9);
    }
}

// Harm comes from a critical flag, pressure 4, or a load of exactly "exhausted". Otherwise notice
// needs pressure 2 and swap of at least a quarter of total RAM: 4.0 of 16 passes and 3.9 does not.
// Pressure 1, a zero total or absent swap all stay calm. A false critical flag does not block
// notice.
TEST(Reading, SwapWeighsCriticalFlagsThenPressureWithSwap) {
    const struct {
        std::optional<bool> critical;
        qint64 pressure;
        double total;
        std::optional<QString> load;
        std::optional<double> swap;
        Reading expected;
    } cases[] = {
        {{}, 4, 16, {}, {}, Reading::harm},
        {{}, 2, 16, {}, 4.0, Reading::notice}, // exactly a quarter
        {{}, 2, 16, {}, 3.9, Reading::calm},
        {{}, 1, 16, {}, 20, Reading::calm},
        {{}, 2, 0, {}, 20, Reading::calm},
        {{}, 2, 16, {}, {}, Reading::calm},
        {{}, 1, 16, "exhausted", {}, Reading::harm},
        {{}, 1, 16, "squeezed", {}, Reading::calm},
        {{}, 1, 16, "Exhausted", {}, Reading::calm},
        {true, 1, 16, {}, {}, Reading::harm},
        {false, 2, 16, {}, 8, Reading::notice},
    };
    for (const auto& c : cases) {
        MachineStatus s;
        s.memoryCritical = c.critical;
        s.ram.pressure = c.pressure;
        s.ram.total = c.total;
        s.load = c.load;
        s.swapUsed = c.swap;
        EXPECT_EQ(s.swapReading(), c.expected)
            << c.pressure << " " << c.total << " " << c.swap.value_or(-1);
    }
}

// Silent means more than 90 s since ts. Offsets are converted first: 13:58:29+02:00 is 11:58:29Z,
// which is 91 s. Future stamps and any form other than seconds with Z or ±HH:MM count as not
// silent, as do impossible dates and times.
TEST(Reading, SilentAfterNinetySecondsOfAPlainTimestamp) {
    const QDateTime now = QDateTime::fromString("2024-05-01T12:00:00Z", Qt::ISODate);
    const struct {
        std::optional<QString> ts;
        bool silent;
    } cases[] = {
        {std::nullopt, false},
        {"yesterday", false},
        {"2024-05-01T11:58:29Z", true},      // 91 s
        {"2024-05-01T11:58:30Z", false},     // 90 s
        {"2024-05-01T12:10:00Z", false},     // in the future
        {"2024-05-01T13:58:29+02:00", true}, // the same moment in another zone
        {"2024-05-01T09:58:30-02:00", false},
        // Forms Qt's own ISO reader takes but the snapshot never writes.
        {"2024-05-01T11:50:00.000Z", false},
        {"2024-05-01T11:50:00", false},
        {"2024-05-01 11:50:00Z", false},
        {"2024-05-01T11:50Z", false},
        {"20240501T115000Z", false},
        {"2024-05-01T11:50:00+0200", false},
        {"2024-05-01T11:50:00z", false},
        {"2024-02-30T11:50:00Z", false},
        {"2024-05-01T24:00:00Z", false},
        {"2024-05-01T11:50:60Z", false},
        {" 2024-05-01T11:50:00Z", false},
    };
    for (const auto& c : cases) {
        MachineStatus s;
        s.ts = c.ts;
        EXPECT_EQ(s.isSilent(now), c.silent) << c.ts.value_or("(absent)").toStdString();
    }
    EXPECT_EQ(Readings::parseTimestamp("2024-05-01T11:58:29Z"),
              QDateTime(QDate(2024, 5, 1), QTime(11, 58, 29), Qt::UTC));
    // Half a second past the limit is past it.
    MachineStatus s;
    s.ts = "2024-05-01T11:58:30Z";
    // At now plus 500 ms the stamp is 90.5 s old, so the check works below whole seconds.
    EXPECT_TRUE(s.isSilent(now.addMSecs(500)));
}
