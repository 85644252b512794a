/*
 * Checks StayAwakeModel, which turns an AwakeState into the keep-awake card's texts: the mode
 * picker's index, a one-line summary and which lid control to show. Its fixed labels and duration
 * choices are checked as well.
 */
#include "ui/panel/model/StayAwakeModel.h"
#include "ui/panel/model/AwakeState.h"

#include <gtest/gtest.h>

using LidRow = StayAwakeModel::LidRow;

// Each duration pairs its label with seconds, e.g. 30m is 1800.
TEST(StayAwakeModel, CardTextsAndDurations) {
    const StayAwakeModel m = StayAwakeModel::make(AwakeState{});
    EXPECT_EQ(m.modes, QStringList({"Off", "While agents run", "Always"}));
    EXPECT_EQ(m.caption, "Keep awake for");
    EXPECT_EQ(m.setUpLabel, QStringLiteral("Set up\u2026"));
    EXPECT_EQ(m.setUpHelp,
              "Asks the system to ignore the lid while the computer is kept awake; no password.");
    EXPECT_EQ(m.lidText, "Even with the lid closed");
    const std::vector<StayAwakeModel::Duration> durations = {
        {"30m", 1800}, {"1h", 3600}, {"2h", 7200}, {"8h", 28800}};
    EXPECT_EQ(StayAwakeModel::durations(), durations);
}

// Manual beats watching, so both on is mode 2. A remaining time shows as h:mm:ss or m:ss (5400 is
// 1:30:00, 125 is 2:05). Lid support that is ready gives the switch; otherwise a battery gives Set
// up and no battery gives none. The lid suffix appears only when the lid is wanted and the mode is
// not Off.
TEST(StayAwakeModel, ModeSummaryAndLidRow) {
    struct Case {
        bool manual, watching;
        std::optional<double> left;
        bool lidWanted, lidReady, battery;
        int mode;
        QString summary;
        LidRow lid;
    };
    const std::vector<Case> cases = {
        {false, false, {}, false, false, false, 0, "Off, sleeps normally", LidRow::none},
        {false, true, {}, false, false, true, 1, "While agents run, then sleeps", LidRow::setUp},
        {true, false, {}, false, false, true, 2, "Always, until you turn it off", LidRow::setUp},
        {true, true, 5400, false, true, false, 2, "1:30:00 left, then it sleeps",
         LidRow::lidSwitch},
        {true, false, 125, true, true, true, 2, "2:05 left, then it sleeps · lid closed too",
         LidRow::lidSwitch},
        {false,
         true,
         {},
         true,
         true,
         false,
         1,
         "While agents run, then sleeps · lid closed too",
         LidRow::lidSwitch},
        {false, false, {}, true, true, true, 0, "Off, sleeps normally", LidRow::lidSwitch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        AwakeState s;
        s.manualOn = c.manual;
        s.watcherEnabled = c.watching;
        s.remaining = c.left;
        s.lidOverride = c.lidWanted;
        s.lidSupportReady = c.lidReady;
        s.hasBattery = c.battery;
        const StayAwakeModel m = StayAwakeModel::make(s);
        EXPECT_EQ(m.mode, c.mode);
        EXPECT_EQ(m.summary, c.summary);
        EXPECT_EQ(m.lidRow, c.lid);
        EXPECT_EQ(m.lidOn, c.lidWanted);
    }
}

// Only the first character changes, so a leading digit stays as it is and an empty string comes
// back empty.
TEST(StayAwakeModel, CapitalizesOnlyTheFirstCharacter) {
    EXPECT_EQ(StayAwakeModel::capitalizedFirst("off, sleeps normally"), "Off, sleeps normally");
    EXPECT_EQ(StayAwakeModel::capitalizedFirst("2:05 left"), "2:05 left");
    EXPECT_EQ(StayAwakeModel::capitalizedFirst(""), "");
}
