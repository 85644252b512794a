// The display rig itself: a screen with a window manager and a tray host, on a display number
// that was free, gone again afterwards.

#include "support/DisplayRig.h"

#include <gtest/gtest.h>
#include <QFile>

TEST(DisplayRig, StartsAScreenWithAWindowManagerAndATrayHostAndStopsThemAgain) {
    QString display;
    {
        DisplayRig rig;
        if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
        display = rig.display();
        ASSERT_TRUE(display.startsWith(':'));
        EXPECT_TRUE(rig.tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"));
        const auto tray = rig.tool("xdotool", {"search", "--class", "trayer"});
        EXPECT_FALSE(tray.isEmpty());
        EXPECT_FALSE(rig.trayIcon().has_value()) << "nothing has docked yet";
    }
    EXPECT_FALSE(QFile::exists("/tmp/.X11-unix/X" + display.mid(1)));
}

TEST(DisplayRig, CanRunWithoutATrayHost) {
    DisplayRig rig({.trayHost = false});
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    EXPECT_TRUE(rig.tool("xdotool", {"search", "--class", "trayer"}).isEmpty());
}
