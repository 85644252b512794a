// Where the program's windows open: over the window they were opened from, else centred on the
// screen of the panel or the pointer, and wholly on that screen as far as it allows.

#include "ui/window/model/WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, OverTheOpenerElseOnTheScreenOfThePanelOrPointerAndWhollyOnIt) {
    // A: 1920 × 1080 with a 30-pixel panel at the bottom; B: 1280 × 1024 to its right;
    // C: a small 1366 × 738 to its left.
    const QRect a(0, 0, 1920, 1050), b(1920, 0, 1280, 1024), c(-1366, 0, 1366, 738);
    const std::vector<QRect> screens{a, b, c};
    const QSize settings(440, 590);
    struct Case {
        const char* what;
        QSize frame;
        std::optional<QRect> over, near;
        QPoint pointer;
        QPoint at;
    };
    const Case cases[] = {
        {"over the main window", settings, QRect(100, 100, 900, 640), {}, {5, 5}, {330, 125}},
        {"no opener, pointer in the corner: centred on its screen, not in the corner",
         settings,
         {},
         {},
         {1900, 1040},
         {740, 230}},
        {"over an opener low on the screen: lifted to stay on it",
         settings,
         QRect(1000, 700, 600, 340),
         {},
         {5, 5},
         {1080, 460}},
        {"from the panel on the second screen: centred there, wherever the pointer is",
         settings,
         {},
         QRect(2800, 30, 340, 600),
         {5, 5},
         {2340, 217}},
        {"pointer below the shorter screen: the nearest screen",
         settings,
         {},
         {},
         {1950, 1040},
         {2340, 217}},
        {"an opener across two screens: on the one holding its centre",
         settings,
         QRect(1700, 100, 600, 400),
         {},
         {5, 5},
         {1920, 5}},
        {"larger than its screen: the title bar stays on it",
         QSize(1400, 900),
         {},
         {},
         {-700, 300},
         {-1366, 0}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const QPoint at = WindowPlacement::place({t.frame, screens, t.over, t.near, t.pointer});
        EXPECT_EQ(at, t.at);
        // Wholly on one screen whenever it fits on it.
        const QRect frame(at, t.frame);
        const auto index = WindowPlacement::screenAt(screens, frame.center());
        ASSERT_TRUE(index);
        if (t.frame.width() <= screens[*index].width() &&
            t.frame.height() <= screens[*index].height()) {
            EXPECT_TRUE(screens[*index].contains(frame)) << frame.x() << "," << frame.y();
        }
    }
    // With no screen known, centred where it was asked for.
    EXPECT_EQ(WindowPlacement::place({QSize(100, 100), {}, std::nullopt, std::nullopt, {500, 500}}),
              QPoint(451, 451));
    EXPECT_FALSE(WindowPlacement::screenAt({}, {0, 0}));
}
