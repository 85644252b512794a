/*
 * Builds AwakeState values by hand and checks what PanelHeaderModel::make and PanelRingModel::make
 * derive from them: the header's state line and its colour, the switch, the cup and its help text,
 * and the battery ring's fraction, low flag, chip and label. Each table case is run under
 * SCOPED_TRACE with its own label, so a failing expectation names the case. The cases in the first
 * test are ordered so that each one shows a rule winning over the rules listed after it.
 */
#include "ui/panel/model/PanelHeaderModel.h"
#include "ui/panel/model/AwakeState.h"

#include <gtest/gtest.h>

namespace {

// A hold that is wanted and also granted. Cases start from it and then clear or add fields.
AwakeState holding() {
    AwakeState s;
    s.isHolding = s.holdInForce = true;
    return s;
}

} // namespace

// The state line is chosen by precedence, and each case shows one rule beating the fields it
// leaves set.
TEST(PanelHeaderModel, StateLineTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        AwakeState state;
        QString line;
        PaletteColor color;
    };
    std::vector<Case> cases;
    {
        AwakeState s = holding();
        // With both blocks set, the thermal wording wins over the guardrail wording.
        s.thermalBlocked = s.guardrailBlocked = true;
        s.isHolding = s.holdInForce = false;
        cases.push_back(
            {"both blocks", s, "Cooling down, it was running hot", PaletteColor::alert});
    }
    {
        AwakeState s;
        s.guardrailBlocked = true;
        // The threshold appears in the guardrail line as a percent: 15 gives "(15%)".
        s.threshold = 15;
        // The manual switch is on, but the guardrail line still wins.
        s.manualOn = true;
        cases.push_back({"guardrail", s, "Resting to save the battery (15%)", PaletteColor::alert});
    }
    cases.push_back(
        {"nothing", AwakeState{}, "Not kept awake, sleeps normally", PaletteColor::moonText});
    {
        AwakeState s = holding();
        s.manualOn = s.agentHold = true;
        // 125 seconds reads as 2:05, that is 2*60+5. It beats the agent wording even though
        // agentHold and a match are set.
        s.remaining = 125;
        s.matches = {"Claude Code"};
        cases.push_back({"timed beats agents", s, "Awake · 2:05 left", PaletteColor::glow});
    }
    {
        AwakeState s = holding();
        s.agentHold = true;
        s.matches = {"Claude Code", "Codex"};
        // The line shows the first name and then the count of the others: two names give "+1" and
        // three give "+2".
        cases.push_back({"two agents", s, "Working · Claude Code +1", PaletteColor::glow});
        s.matches = {"Claude Code", "Codex", "Aider"};
        cases.push_back({"three agents", s, "Working · Claude Code +2", PaletteColor::glow});
        s.matches = {"Claude Code"};
        s.manualOn = true; // a manual hold without an end keeps the Working wording
        cases.push_back({"one agent, manual", s, "Working · Claude Code", PaletteColor::glow});
        s.manualOn = false;
        // With the agent hold but no names, the line falls back to the manual wording.
        s.matches = {};
        cases.push_back(
            {"agent hold, no names", s, "Awake until you turn it off", PaletteColor::glow});
    }
    {
        AwakeState s = holding();
        s.manualOn = true;
        s.matches = {"Codex"}; // names without the agent hold do not count
        cases.push_back({"manual", s, "Awake until you turn it off", PaletteColor::glow});
        s.holdInForce = false; // wanted, but nothing on this desktop granted it
        // A remaining time is set as well, yet "not granted" still wins over the timed wording.
        s.remaining = 60;
        cases.push_back(
            {"not granted", s, "Can't keep awake yet, trying again", PaletteColor::alert});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The title and the device stay fixed, so only the state varies between cases.
        const PanelHeaderModel m = PanelHeaderModel::make(c.state, "Lab", DeviceKind::laptop);
        EXPECT_EQ(m.stateLine, c.line);
        EXPECT_EQ(m.stateColor, c.color);
    }
}

// The switch reads on when the watcher or the manual hold is on, and the cup colour and help text
// follow the same choice. The title and the device pass straight through.
TEST(PanelHeaderModel, SwitchCupAndHelpFollowWatcherAndManualHold) {
    struct Case {
        bool watching, manual;
        bool on;
        PaletteColor cup;
        QString help;
    };
    const std::vector<Case> cases = {
        {false, false, false, PaletteColor::moonText, "Stay awake: off, sleeps normally"},
        {true, false, true, PaletteColor::glow, "Stay awake: while agents run, then sleeps"},
        {false, true, true, PaletteColor::glow, "Stay awake: always, until you turn it off"},
    };
    for (const Case& c : cases) {
        AwakeState s;
        s.watcherEnabled = c.watching;
        s.manualOn = c.manual;
        const PanelHeaderModel m = PanelHeaderModel::make(s, "Lab", DeviceKind::mini);
        EXPECT_EQ(m.awakeOn, c.on);
        EXPECT_EQ(m.cupColor, c.cup);
        EXPECT_EQ(m.awakeHelp, c.help);
        EXPECT_EQ(m.title, "Lab");
        EXPECT_EQ(m.ring.device, DeviceKind::mini);
    }
}

// A battery gives a fraction of percent/100, clamped to 0..1, and no battery draws a full ring.
// The ring is low at 20% or less only off AC, so 20 is low and 21 is not. On battery the chip
// steps at 20 and 50: 25percent in alert, then 50percent in glow, then 75percent in green. On AC
// the chip is a plug, and a bolt while charging. The label keeps the raw percent.
TEST(PanelRingModel, FractionLowFlagAndChip) {
    struct Case {
        bool battery;
        int percent;
        bool onAC, charging;
        double fraction;
        bool low;
        PaletteColor arc;
        QString chip;
        PaletteColor chipColor;
        QString label;
    };
    using P = PaletteColor;
    const std::vector<Case> cases = {
        {false, 0, false, false, 1.0, false, P::okGreen, "powerplug.fill", P::okGreen,
         "On mains power"},
        {true, 20, false, false, 0.2, true, P::alert, "battery.25percent", P::alert, "Battery 20%"},
        {true, 21, false, false, 0.21, false, P::okGreen, "battery.50percent", P::glow,
         "Battery 21%"},
        {true, 50, false, false, 0.5, false, P::okGreen, "battery.50percent", P::glow,
         "Battery 50%"},
        {true, 51, false, false, 0.51, false, P::okGreen, "battery.75percent", P::okGreen,
         "Battery 51%"},
        {true, 20, true, false, 0.2, false, P::okGreen, "powerplug.fill", P::okGreen,
         "Battery 20%"},
        {true, 20, true, true, 0.2, false, P::okGreen, "bolt.fill", P::okGreen, "Battery 20%"},
        {true, 0, false, false, 0.0, true, P::alert, "battery.25percent", P::alert, "Battery 0%"},
        // A reading out of range never draws past a full or an empty ring.
        {true, 140, true, false, 1.0, false, P::okGreen, "powerplug.fill", P::okGreen,
         "Battery 140%"},
        {true, -3, false, false, 0.0, true, P::alert, "battery.25percent", P::alert, "Battery -3%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        AwakeState s;
        s.hasBattery = c.battery;
        s.percent = c.percent;
        s.onAC = c.onAC;
        s.charging = c.charging;
        const PanelRingModel m = PanelRingModel::make(s, DeviceKind::laptop);
        // The fraction comes from a division, for example 21 gives 0.21, so it is compared with a
        // floating-point tolerance.
        EXPECT_DOUBLE_EQ(m.fraction, c.fraction);
        EXPECT_EQ(m.low, c.low);
        EXPECT_EQ(m.arcColor, c.arc);
        EXPECT_EQ(m.chipSymbol, c.chip);
        EXPECT_EQ(m.chipColor, c.chipColor);
        EXPECT_EQ(m.accessibilityLabel, c.label);
    }
}

// The cup needs both isHolding and holdInForce. The header switch follows manualOn alone.
TEST(PanelRingModel, CupShowsExactlyWhileHolding) {
    AwakeState s;
    s.manualOn = true; // the switch is on ...
    s.guardrailBlocked = true;
    s.isHolding = s.holdInForce = false; // ... but the guardrail stops the hold
    EXPECT_FALSE(PanelRingModel::make(s, DeviceKind::laptop).cup);
    EXPECT_TRUE(PanelHeaderModel::make(s, "x", DeviceKind::laptop).awakeOn);
    s.guardrailBlocked = false;
    s.isHolding = true;
    EXPECT_FALSE(PanelRingModel::make(s, DeviceKind::laptop).cup); // wanted, not granted
    s.holdInForce = true;
    EXPECT_TRUE(PanelRingModel::make(s, DeviceKind::laptop).cup);
}
