#pragma once
// Where a window the program opens goes: centred over the window it was opened from, else
// centred on the screen that holds the panel or the pointer; then moved, as far as the screen
// allows, to lie wholly on that screen. Left to itself a window manager may put a window with no
// parent and no position anywhere, even half off the screen.

#include <optional>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace WindowPlacement {

struct Request {
    QSize frame;                // the window as it will show: with its title bar and borders
    std::vector<QRect> screens; // every screen's free area (without the desktop's own panels)
    std::optional<QRect> over;  // the frame of the window it was opened from
    std::optional<QRect> near;  // else something on the screen it belongs on (the panel)
    QPoint pointer;             // else where the pointer is
};

// The index in `screens` of the screen holding `at`; where none does (a point between screens
// of different sizes), the nearest one. None when there are no screens.
std::optional<size_t> screenAt(const std::vector<QRect>& screens, const QPoint& at);

// The top left corner of the frame. A frame larger than its screen keeps its top left corner
// (and so its title bar) on it. Without screens, centred over `over` or at the pointer.
QPoint place(const Request& request);

} // namespace WindowPlacement
