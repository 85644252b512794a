// Opening addresses: the system-settings links have nothing to open them here.

#include "platform/linux/LinuxWorkspace.h"
#include "app/SettingsPane.h"

#include <gtest/gtest.h>

// Every pane link points at another system's settings. hasTarget must reject each one, and open
// must report failure rather than hand the link on.
TEST(LinuxWorkspaceTest, SettingsPanesHaveNoTarget) {
    platform::LinuxWorkspace workspace;
    for (const QUrl& pane :
         {SettingsPane::notifications(QStringLiteral("app.tolvenor.mac")),
          SettingsPane::appleAccount(), SettingsPane::iCloud(), SettingsPane::loginItems()}) {
        SCOPED_TRACE(pane.toString().toStdString());
        EXPECT_FALSE(platform::LinuxWorkspace::hasTarget(pane));
        EXPECT_FALSE(workspace.open(pane));
    }
    // A web address counts only with a host: a local file and a host-less https link are refused.
    EXPECT_FALSE(platform::LinuxWorkspace::hasTarget(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(platform::LinuxWorkspace::hasTarget(QUrl("https:///no-host")));
    EXPECT_TRUE(platform::LinuxWorkspace::hasTarget(QUrl("https://tolvenor.app/iphone")));
}
