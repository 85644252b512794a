// The Developer tab as a widget over a real (unstarted) application model: the quiet line
// before the first snapshot, nothing at all for the app's own empty snapshot, the Running card
// once servers show up.

#include "ui/panel/DeveloperTab.h"
#include "app/AppModel.h"
#include "AppRig.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/PanelRunning.h"
#include "ui/panel/PanelServerRow.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>

TEST(DeveloperTab, QuietLineThenNothingThenTheRunningCard) {
    AppRig rig;
    DeveloperTab tab;
    tab.attach(*rig.model);
    EXPECT_FALSE(tab.quiet()->isHidden());
    EXPECT_EQ(tab.quiet()->text(), "No agents, servers or runners right now");
    EXPECT_TRUE(tab.running()->isHidden());

    // The app's own snapshot always has a developer part; with nothing running the tab is
    // empty.
    MachineStatus status = rig.model->statusPayload();
    ASSERT_TRUE(status.agentkit);
    status.agentkit->servers = std::vector<DevServerInfo>{};
    status.agentkit->runners = std::vector<RunnerInfo>{};
    tab.setStatus(status);
    EXPECT_TRUE(tab.quiet()->isHidden());
    EXPECT_TRUE(tab.running()->isHidden());

    DevServerInfo vite;
    vite.kind = QStringLiteral("vite");
    vite.ports = {5173};
    vite.dir = QStringLiteral("~/web");
    vite.pid = 4242;
    status.agentkit->servers = std::vector<DevServerInfo>{vite};
    tab.setStatus(status);
    EXPECT_FALSE(tab.running()->isHidden());
    ASSERT_EQ(tab.running()->serverRows().size(), 1u);
    EXPECT_EQ(tab.running()->model().count, 1);
    EXPECT_FALSE(WidgetImage::render(&tab).isNull());
}
