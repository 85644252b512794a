// The display rig itself: a screen with a window manager and a tray host, on a display number
// that was free, gone again afterwards.

#include "support/DisplayRig.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

TEST(DisplayRig, StartsAScreenWithAWindowManagerAndATrayHostAndStopsThemAgain) {
    QString display;
    pid_t server = 0;
    {
        DisplayRig rig;
        if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
        display = rig.display();
        ASSERT_TRUE(display.startsWith(':'));
        server = pid_t(rig.serverPid());
        ASSERT_GT(server, 0);
        EXPECT_TRUE(rig.tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"));
        const auto tray = rig.tool("xdotool", {"search", "--class", "trayer"});
        EXPECT_FALSE(tray.isEmpty());
        EXPECT_FALSE(rig.trayIcon().has_value()) << "nothing has docked yet";
    }
    // Its server is gone (another test's may have taken the free number at once, so the
    // display's files say nothing).
    EXPECT_TRUE(::kill(server, 0) != 0 && errno == ESRCH);
}

TEST(DisplayRig, CanRunWithoutATrayHost) {
    DisplayRig rig({.trayHost = false});
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    EXPECT_TRUE(rig.tool("xdotool", {"search", "--class", "trayer"}).isEmpty());
}
