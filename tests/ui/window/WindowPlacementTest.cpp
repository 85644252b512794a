// Where the program's windows open: over the window they were opened from, else centred on the
// screen of the panel or the pointer, and wholly on that screen as far as it allows, made
// smaller to fit a small screen; and where popovers open beside the control they belong to.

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
        const QPoint at = WindowPlacement::place({t.frame, screens, t.over, t.near, t.pointer, {}});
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
    EXPECT_EQ(
        WindowPlacement::place({QSize(100, 100), {}, std::nullopt, std::nullopt, {500, 500}, {}}),
        QPoint(451, 451));
    EXPECT_FALSE(WindowPlacement::screenAt({}, {0, 0}));
}

TEST(WindowPlacement, AWindowLargerThanASmallScreenOpensAtTheSizeThatFits) {
    // 1024 × 640 with a 24-pixel tray along the bottom; the main window is 900 × 620 inside a
    // frame with a 32-pixel title bar, at least 720 × 480 inside it.
    const std::vector<QRect> small{QRect(0, 0, 1024, 616)};
    const QSize main(900, 652), minimum(720, 512);
    struct Case {
        const char* what;
        QSize frame;
        std::optional<QSize> minimum;
        QRect at;
    } cases[] = {
        {"taller than the screen: as tall as the screen, centred across", main, minimum,
         QRect(62, 0, 900, 616)},
        {"wider and taller: the whole screen", QSize(1400, 900), minimum, QRect(0, 0, 1024, 616)},
        {"a minimum larger than the screen: the minimum, its title bar on the screen",
         QSize(1400, 900), QSize(1100, 700), QRect(0, 0, 1100, 700)},
        {"fits: its own size", QSize(440, 590), QSize(440, 590), QRect(292, 13, 440, 590)},
        {"no minimum given: it keeps its size", main, std::nullopt, QRect(62, 0, 900, 652)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        WindowPlacement::Request request{t.frame, small, {}, {}, {500, 300}, t.minimum};
        EXPECT_EQ(WindowPlacement::frame(request), t.at);
        EXPECT_EQ(WindowPlacement::place(request), t.at.topLeft());
    }
    // Over an opener on the small screen, too: as tall as the screen, lifted onto it.
    EXPECT_EQ(WindowPlacement::frame({main, small, QRect(100, 300, 600, 300), {}, {}, minimum}),
              QRect(0, 0, 900, 616));
}

TEST(WindowPlacement, APopoverOpensWhollyOnTheScreenBesideItsControl) {
    // A 1000-pixel-high screen with a tray along the top; a vitals cell 120 × 40.
    const std::vector<QRect> screens{QRect(0, 24, 1600, 976), QRect(1600, 0, 1024, 640)};
    const QSize history(362, 718);
    struct Case {
        const char* what;
        QRect cell;
        QSize size;
        Qt::Edge edge;
        QRect at;
    } cases[] = {
        {"room above: above its cell, centred on it", QRect(700, 800, 120, 40), history,
         Qt::TopEdge, QRect(578, 76, 362, 718)},
        {"no room above, room below: below", QRect(700, 100, 120, 40), history, Qt::TopEdge,
         QRect(578, 146, 362, 718)},
        {"room on neither side, more below: moved up until its bottom is on the screen",
         QRect(700, 255, 120, 40), history, Qt::TopEdge, QRect(578, 282, 362, 718)},
        {"room on neither side, more above: moved down until its top is on the screen",
         QRect(700, 700, 120, 40), history, Qt::TopEdge, QRect(578, 24, 362, 718)},
        {"a cell near the bottom edge, asked for below: above it", QRect(700, 950, 120, 40),
         QSize(300, 200), Qt::BottomEdge, QRect(609, 744, 300, 200)},
        {"a cell at the right edge: slid left onto the screen", QRect(1560, 800, 40, 40),
         QSize(300, 200), Qt::TopEdge, QRect(1300, 594, 300, 200)},
        {"a screen shorter than the popover: as tall as the screen", QRect(2000, 300, 120, 40),
         history, Qt::TopEdge, QRect(1878, 0, 362, 640)},
        {"beside, no room on the trailing side: on the leading side", QRect(1500, 500, 40, 20),
         QSize(300, 200), Qt::RightEdge, QRect(1194, 409, 300, 200)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        const QRect at = WindowPlacement::popover({t.cell, t.size, t.edge, 6, screens});
        EXPECT_EQ(at, t.at);
        EXPECT_TRUE(screens[*WindowPlacement::screenAt(screens, t.cell.center())].contains(at));
    }
    // With no screen known: on the side asked for, at its size.
    EXPECT_EQ(WindowPlacement::popover({QRect(0, 0, 100, 20), QSize(80, 50), Qt::TopEdge, 6, {}}),
              QRect(9, -56, 80, 50));
}
