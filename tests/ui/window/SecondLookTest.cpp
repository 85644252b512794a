// A window placed before its frame was known is placed again once the window manager tells what
// it drew, whatever it reports and when: wholly on its screen, over its opener when it has one.

#include "ui/window/model/SecondLook.h"

#include <gtest/gtest.h>

namespace {

// 1920 × 1080 with no desktop panel; a window manager drawing a 1-pixel border and a 22-pixel
// title bar.
const QRect kScreen(0, 0, 1920, 1080);
const QMargins kFrame(1, 22, 1, 1);
const QSize kSettings(440, 560), kPicker(300, 380);

// The settings window as the window manager framed it, centred on the screen.
QRect settingsFrame() {
    QRect frame(QPoint(), kSettings.grownBy(kFrame));
    frame.moveCenter(kScreen.center());
    return frame;
}

// The picker, guessed to have its settings window's frame, over it.
WindowPlacement::Request picker() {
    WindowPlacement::Request request;
    request.frame = kPicker.grownBy(kFrame);
    request.minimum = request.frame;
    request.screens = {kScreen};
    request.over = settingsFrame();
    return request;
}

// The settings window, opened from the tray with no title bar known yet.
WindowPlacement::Request settings(QMargins guessed) {
    WindowPlacement::Request request;
    request.frame = kSettings.grownBy(guessed);
    request.minimum = request.frame;
    request.screens = {kScreen};
    request.pointer = QPoint(1900, 10);
    return request;
}

QRect at(QPoint topLeft, QSize inner, QMargins margins) {
    return QRect(topLeft, inner.grownBy(margins));
}

} // namespace

TEST(SecondLook, PutsTheWindowWhereItBelongsWhateverFrameIsReported) {
    const QMargins guessed(0, 32, 0, 0);
    const QRect placedPicker = WindowPlacement::frame(picker());
    const QRect placedSettings = WindowPlacement::frame(settings(guessed));
    const QMargins thick(4, 30, 4, 4);
    struct Case {
        const char* what;
        bool isPicker;
        QRect frame;
        QMargins margins;
        bool moves;
        QMargins kept; // the frame it is placed for
    } cases[] = {
        {"the picker framed where it was placed, as guessed", true, placedPicker, kFrame, false,
         kFrame},
        {"the picker put where the window manager chose", true, at({591, 89}, kPicker, kFrame),
         kFrame, true, kFrame},
        {"the picker in a thicker frame than its opener's", true,
         at(placedPicker.topLeft(), kPicker, thick), thick, true, thick},
        {"the picker with margins no frame has (negative)", true,
         QRect(placedPicker.topLeft() + QPoint(300, 380), QSize(0, 0)), QMargins(-300, -380, 0, 0),
         true, kFrame},
        {"the picker with the whole screen taken for its frame", true, kScreen,
         QMargins(810, 350, 810, 350), true, kFrame},
        {"the settings window in its real frame, a title bar thinner than guessed", false,
         at(placedSettings.topLeft(), kSettings, kFrame), kFrame, true, kFrame},
        {"the settings window put at the screen's middle, its bottom off the screen", false,
         at({959, 539}, kSettings, kFrame), kFrame, true, kFrame},
        {"the settings window with margins read from a window 959 pixels to its left", false,
         at({959, 539}, kSettings, QMargins(959, 539, 0, 0)), QMargins(959, 539, 0, 0), true,
         guessed},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        SecondLook look(t.isPicker ? picker() : settings(guessed), t.isPicker ? kFrame : guessed);
        const auto move = look.report(t.frame, t.margins);
        ASSERT_EQ(move.has_value(), t.moves);
        if (!move) continue;
        const QSize inner = t.isPicker ? kPicker : kSettings;
        EXPECT_EQ(move->inner, inner);
        EXPECT_EQ(move->frame.size(), inner.grownBy(t.kept));
        EXPECT_TRUE(kScreen.contains(move->frame))
            << move->frame.x() << "," << move->frame.y() << " " << move->frame.width() << "×"
            << move->frame.height();
        // Centred on its opener, else on its screen, to the pixel that rounding leaves.
        const QPoint centre = t.isPicker ? settingsFrame().center() : kScreen.center();
        EXPECT_LE((move->frame.center() - centre).manhattanLength(), 2)
            << move->frame.center().x() << "," << move->frame.center().y();
        // Reported where it was sent, it stays.
        EXPECT_FALSE(look.report(move->frame, t.kept));
    }
}

TEST(SecondLook, HeedsALateReportButDoesNotFightAWindowManagerThatInsists) {
    const QRect placed = WindowPlacement::frame(picker());
    SecondLook look(picker(), kFrame);
    // Framed where it was placed: nothing to do; then the window manager moves it to a place of
    // its own, late.
    EXPECT_FALSE(look.report(placed, kFrame));
    const QRect own = at({591, 89}, kPicker, kFrame);
    const auto back = look.report(own, kFrame);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame, placed);
    EXPECT_FALSE(look.report(placed, kFrame));
    // A window manager that puts it back each time is given way to after a few tries.
    for (int i = 1; i < SecondLook::maxMoves; ++i)
        EXPECT_TRUE(look.report(own, kFrame)) << i;
    EXPECT_FALSE(look.report(own, kFrame));
}

TEST(SecondLook, ATallerFrameOnASmallScreenShrinksTheWindowOntoItsScreen) {
    // 1024 × 640 with a 24-pixel tray at the bottom; the main window at its smallest fits only
    // in the frame it was guessed to have.
    const QRect small(0, 0, 1024, 616);
    const QMargins guessed(0, 32, 0, 0), real(2, 40, 2, 6);
    WindowPlacement::Request request;
    request.frame = QSize(900, 620).grownBy(guessed);
    request.minimum = QSize(720, 480).grownBy(guessed);
    request.screens = {small};
    request.pointer = QPoint(500, 300);
    SecondLook look(request, guessed);
    const auto move = look.report(at({62, 0}, QSize(900, 584), real), real);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->frame, QRect(60, 0, 904, 616));
    EXPECT_EQ(move->inner, QSize(900, 570));
    // Screens that changed since: placed on those.
    SecondLook again(request, guessed);
    const QRect wide(0, 0, 1920, 1080);
    const auto moved = again.report(at({62, 0}, QSize(900, 584), guessed), guessed, {wide});
    ASSERT_TRUE(moved);
    EXPECT_TRUE(wide.contains(moved->frame));
    EXPECT_EQ(moved->inner, QSize(900, 620));
}
