#pragma once
// Where a window or a popover the program opens goes, and how large it may be there.
//
// A window: centred over the window it was opened from, else centred on the screen that holds
// the panel or the pointer; then moved, as far as the screen allows, to lie wholly on that
// screen, and made smaller (down to its minimum) where it is larger than the screen. Left to
// itself a window manager may put a window with no parent and no position anywhere, even half
// off the screen.
//
// A popover: beside the control it belongs to, on the side asked for when it fits there, else on
// the other side, else slid along until it lies wholly on the screen, over its control if need
// be; never taller or wider than the screen (what it holds then scrolls).

#include <optional>
#include <QMargins>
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
    // The smallest the frame may be made to fit its screen; none: it keeps its size.
    std::optional<QSize> minimum;
};

// The index in `screens` of the screen holding `at`; where none does (a point between screens
// of different sizes), the nearest one. None when there are no screens.
std::optional<size_t> screenAt(const std::vector<QRect>& screens, const QPoint& at);

// The frame's rectangle. A frame larger than its screen is made as small as the screen, though
// never below its minimum; what is still larger keeps its top left corner (and so its title
// bar) on the screen. Without screens, centred over `over` or at the pointer, at its size.
QRect frame(const Request& request);
// `frame(request).topLeft()`.
QPoint place(const Request& request);

// Whether `margins` can be a window manager's frame around a window: no side negative, none
// thicker than any title bar or border is. What is not was read from something else.
bool canBeFrame(const QMargins& margins);

struct PopoverRequest {
    QRect anchor;                // the control it belongs to, in screen coordinates
    QSize size;                  // as large as it would like to be
    Qt::Edge edge = Qt::TopEdge; // the side of the control it opens on
    int gap = 6;                 // between the control and the popover
    std::vector<QRect> screens;  // every screen's free area
};

// The popover's rectangle, on the screen of its control's centre (without screens, on the side
// asked for at its size). Above or below its control it is centred on the control across, and
// beside it, centred along.
QRect popover(const PopoverRequest& request);

} // namespace WindowPlacement
