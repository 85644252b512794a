// The tabs, their raw values and titles, and which of them carry an attention dot.

#include "ui/panel/model/PanelTabsModel.h"
#include "record/MachineStatus.h"

#include <gtest/gtest.h>

using Dots = std::set<PanelTab>;

// A tab's raw value is the name the probe and stored state use, and its title is what the tab bar
// shows. The two can differ: the machines tab has the raw value "Mac" but the title "Computer",
// and the title is not accepted as a raw value. The closing loop checks that raw value and lookup
// undo each other for every tab in allPanelTabs.
TEST(PanelTab, RawValuesMatchExactlyAndTheMachinesTabIsTitledComputer) {
    EXPECT_EQ(panelTabFromRawValue("Mac"), PanelTab::mac);
    // The raw value is what the probe and stored state name; the title is what a person reads.
    EXPECT_FALSE(panelTabFromRawValue("Computer"));
    EXPECT_EQ(panelTabTitle(PanelTab::mac), "Computer");
    EXPECT_EQ(panelTabTitle(PanelTab::developer), "Developer");
    EXPECT_EQ(panelTabFromRawValue("Developer"), PanelTab::developer);
    // Each of these differs from a real raw value only by case or a leading space, or is empty, so
    // lookup must match exactly and give an empty optional for all of them.
    for (const char* other : {"mac", "developer", "NOW", "", " Apps"})
        EXPECT_FALSE(panelTabFromRawValue(other)) << other;
    for (PanelTab tab : allPanelTabs)
        EXPECT_EQ(panelTabFromRawValue(panelTabRawValue(tab)), tab);
}

// The three Case fields go to dots in the order strained, issues, diagnosis, and each row gives
// the exact set of tabs expected to carry a dot.
TEST(PanelTabsModel, DotRules) {
    struct Case {
        bool strained;
        int issues;
        bool diagnosis;
        Dots dots;
    };
    // Reading the rows: a strained server alone dots Developer. Two issues dot the machines tab.
    // One issue dots it only together with a diagnosis, and a diagnosis with no issue dots
    // nothing. All three together dot both tabs.
    const std::vector<Case> cases = {
        {false, 0, false, {}},
        {true, 0, false, {PanelTab::developer}},
        {false, 1, false, {}},
        {false, 2, false, {PanelTab::mac}},
        {false, 1, true, {PanelTab::mac}},
        {false, 0, true, {}},
        {true, 3, true, {PanelTab::developer, PanelTab::mac}},
    };
    // The failure message prints the inputs so the failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(PanelTabsModel::dots({c.strained, c.issues, c.diagnosis}), c.dots)
            << c.strained << " " << c.issues << " " << c.diagnosis;
}

TEST(PanelTabsModel, TheSelectedTabIsStressedAndShowsNoDot) {
    const Dots dots = {PanelTab::developer, PanelTab::mac};
    const PanelTabsModel onDeveloper = PanelTabsModel::make(PanelTab::developer, dots);
    // The buttons come in allPanelTabs order, so index 2 is Developer and index 3 is the machines
    // tab.
    ASSERT_EQ(onDeveloper.buttons.size(), 4u);
    QStringList titles;
    for (const auto& b : onDeveloper.buttons)
        titles << b.title;
    EXPECT_EQ(titles, QStringList({"Now", "Apps", "Developer", "Computer"}));
    const auto& dev = onDeveloper.buttons[2];
    EXPECT_TRUE(dev.selected);
    EXPECT_FALSE(dev.dot); // in the set, but the person is looking at it
    EXPECT_EQ(dev.weight, FontWeight::semibold);
    // The selected button sets no colour of its own; unselected buttons use moonText at regular
    // weight.
    EXPECT_EQ(dev.color, std::nullopt);
    EXPECT_TRUE(onDeveloper.buttons[3].dot);
    EXPECT_FALSE(onDeveloper.buttons[0].dot);
    EXPECT_EQ(onDeveloper.buttons[0].color, PaletteColor::moonText);
    EXPECT_EQ(onDeveloper.buttons[0].weight, FontWeight::regular);

    // Switching away shows the Developer dot.
    EXPECT_TRUE(PanelTabsModel::make(PanelTab::now, dots).buttons[2].dot);
}

// Each missing level gives no strain: no snapshot, then no developer section, then no server list.
TEST(PanelTabsModel, OnlyAStrainedServerOfTheSnapshotRaisesTheDeveloperDot) {
    EXPECT_FALSE(PanelTabsModel::serverStrained(std::nullopt));
    MachineStatus status;
    EXPECT_FALSE(PanelTabsModel::serverStrained(status)); // no developer section
    status.agentkit = AgentKit{};
    EXPECT_FALSE(PanelTabsModel::serverStrained(status)); // no server list

    DevServerInfo calm;
    calm.kind = QStringLiteral("Vite");
    calm.gb = 0.4;
    DevServerInfo busy = calm;
    // busy differs from calm only in cpu 140 and busyMin 12.
    busy.cpu = 140;
    busy.busyMin = 12;
    status.agentkit->servers = std::vector<DevServerInfo>{calm};
    EXPECT_FALSE(PanelTabsModel::serverStrained(status));
    // One strained server among calm ones is enough to raise the dot.
    status.agentkit->servers->push_back(busy);
    EXPECT_TRUE(PanelTabsModel::serverStrained(status));
    // Paused, it has no strain.
    status.agentkit->servers->back().paused = true;
    EXPECT_FALSE(PanelTabsModel::serverStrained(status));
}
