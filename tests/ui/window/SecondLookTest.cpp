// A window placed before its frame was known is placed again once the window manager tells what
// it drew, whatever it reports and when: wholly on its screen, over its opener when it has one.

#include "ui/window/model/SecondLook.h"

#include <gtest/gtest.h>

namespace {

// 1920 × 1080 with no desktop panel; a window manager drawing a 1-pixel border and a 20-pixel
// title bar.
const QRect kScreen(0, 0, 1920, 1080);
const QMargins kFrame(1, 20, 1, 1), kGuess(0, 32, 0, 0);
const QSize kSettings(440, 560), kPicker(300, 380);

QRect at(QPoint topLeft, QSize inner, QMargins margins) {
    return QRect(topLeft, inner.grownBy(margins));
}

// The settings window as the window manager framed it, centred on the screen.
QRect settingsFrame() {
    QRect frame(QPoint(), kSettings.grownBy(kFrame));
    frame.moveCenter(kScreen.center());
    return frame;
}

// The picker, over its settings window: `over` is what was known of that window's frame.
WindowPlacement::Request picker(QMargins guessed, QRect over) {
    WindowPlacement::Request request;
    request.frame = kPicker.grownBy(guessed);
    request.minimum = request.frame;
    request.screens = {kScreen};
    request.over = over;
    return request;
}

// The settings window, opened from the tray with no title bar known yet.
WindowPlacement::Request settings() {
    WindowPlacement::Request request;
    request.frame = kSettings.grownBy(kGuess);
    request.minimum = request.frame;
    request.screens = {kScreen};
    request.pointer = QPoint(1900, 10);
    return request;
}

} // namespace

TEST(SecondLook, PutsTheWindowWhereItBelongsWhateverFrameIsReported) {
    const QRect placedPicker = WindowPlacement::frame(picker(kFrame, settingsFrame()));
    const QRect placedSettings = WindowPlacement::frame(settings());
    // The settings window's own rectangle, and that in the frame guessed for the picker.
    const QRect settingsInner = settingsFrame().marginsRemoved(kFrame);
    const QRect guessedOver = settingsInner.marginsAdded(kGuess);
    const QMargins thick(4, 30, 4, 4);
    struct Case {
        const char* what;
        WindowPlacement::Request request;
        QMargins guessed;
        SecondLook::Report report;
        bool moves;
    } cases[] = {
        {"the picker framed where it was placed, as guessed",
         picker(kFrame, settingsFrame()),
         kFrame,
         {placedPicker, kFrame, {}, settingsInner},
         false},
        {"the picker put where the window manager chose",
         picker(kFrame, settingsFrame()),
         kFrame,
         {at({591, 89}, kPicker, kFrame), kFrame, {}, std::nullopt},
         true},
        {"the picker in a thicker frame than its opener's",
         picker(kFrame, settingsFrame()),
         kFrame,
         {at(placedPicker.topLeft(), kPicker, thick), thick, {}, std::nullopt},
         true},
        // Placed before either frame was known, over its opener in the frame guessed; the
        // opener is taken to be framed as the picker turns out to be.
        {"the picker and its opener framed thinner than guessed",
         picker(kGuess, guessedOver),
         kGuess,
         {at(WindowPlacement::place(picker(kGuess, guessedOver)), kPicker, kFrame),
          kFrame,
          {},
          settingsInner},
         true},
        {"the picker reported at 0,0 while the window manager takes it over",
         picker(kFrame, settingsFrame()),
         kFrame,
         {at({0, 0}, kPicker, kFrame), kFrame, {}, {}},
         true},
        {"the settings window in its real frame, a title bar thinner than guessed",
         settings(),
         kGuess,
         {at(placedSettings.topLeft(), kSettings, kFrame), kFrame, {}, {}},
         true},
        {"the settings window put at the screen's middle, its bottom off the screen",
         settings(),
         kGuess,
         {at({959, 539}, kSettings, kFrame), kFrame, {}, {}},
         true},
        // Not the window's frame: it says nothing of where the window is. Taken for one, it once
        // put the window at 959,539 (a frame 1 pixel square, centred).
        {"a frame one pixel square (negative margins)",
         settings(),
         kGuess,
         {QRect(740, 244, 1, 1), QMargins(0, 0, -439, -559), {}, {}},
         false},
        {"margins of the whole screen",
         settings(),
         kGuess,
         {kScreen, QMargins(740, 260, 740, 260), {}, {}},
         false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        SecondLook look(t.request, t.guessed);
        const auto move = look.report(t.report);
        ASSERT_EQ(move.has_value(), t.moves);
        if (!move) continue;
        const QSize inner = t.request.over ? kPicker : kSettings;
        EXPECT_EQ(move->inner, inner);
        EXPECT_EQ(move->frame.size(), inner.grownBy(t.report.margins));
        EXPECT_TRUE(kScreen.contains(move->frame))
            << move->frame.x() << "," << move->frame.y() << " " << move->frame.width() << "×"
            << move->frame.height();
        // Centred on its opener's frame, else on its screen, to the pixel rounding leaves.
        const QPoint centre = t.request.over ? settingsFrame().center() : kScreen.center();
        EXPECT_LE((move->frame.center() - centre).manhattanLength(), 1)
            << move->frame.center().x() << "," << move->frame.center().y();
        // Reported where it was sent, it stays.
        EXPECT_FALSE(look.report({move->frame, t.report.margins, {}, t.report.opener}));
    }
}

TEST(SecondLook, HeedsALateReportButDoesNotFightAWindowManagerThatInsists) {
    const auto request = picker(kFrame, settingsFrame());
    const QRect placed = WindowPlacement::frame(request);
    SecondLook look(request, kFrame);
    // Framed where it was placed: nothing to do; then the window manager moves it to a place of
    // its own, late; a report that is no frame between them changes nothing.
    EXPECT_FALSE(look.report({placed, kFrame, {}, {}}));
    EXPECT_FALSE(look.report({QRect(0, 0, 1, 1), QMargins(0, 0, -299, -379), {}, {}}));
    const QRect own = at({591, 89}, kPicker, kFrame);
    const auto back = look.report({own, kFrame, {}, {}});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame, placed);
    EXPECT_FALSE(look.report({placed, kFrame, {}, {}}));
    // A window manager that puts it back each time is given way to after a few tries.
    for (int i = 1; i < SecondLook::maxMoves; ++i)
        EXPECT_TRUE(look.report({own, kFrame, {}, {}})) << i;
    EXPECT_FALSE(look.report({own, kFrame, {}, {}}));
}

TEST(SecondLook, ATallerFrameOnASmallScreenShrinksTheWindowOntoItsScreen) {
    // 1024 × 640 with a 24-pixel tray at the bottom; the main window at its smallest fits only
    // in the frame it was guessed to have.
    const QRect small(0, 0, 1024, 616);
    const QMargins real(2, 40, 2, 6);
    WindowPlacement::Request request;
    request.frame = QSize(900, 620).grownBy(kGuess);
    request.minimum = QSize(720, 480).grownBy(kGuess);
    request.screens = {small};
    request.pointer = QPoint(500, 300);
    SecondLook look(request, kGuess);
    const auto move = look.report({at({62, 0}, QSize(900, 584), real), real, {}, {}});
    ASSERT_TRUE(move);
    EXPECT_EQ(move->frame, QRect(60, 0, 904, 616));
    EXPECT_EQ(move->inner, QSize(900, 570));
    // Screens that changed since: placed on those.
    SecondLook again(request, kGuess);
    const QRect wide(0, 0, 1920, 1080);
    const auto moved = again.report({at({62, 0}, QSize(900, 584), kGuess), kGuess, {wide}, {}});
    ASSERT_TRUE(moved);
    EXPECT_TRUE(wide.contains(moved->frame));
    EXPECT_EQ(moved->inner, QSize(900, 620));
}
