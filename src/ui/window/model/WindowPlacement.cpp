#include "ui/window/model/WindowPlacement.h"

#include <algorithm>
#include <limits>

namespace WindowPlacement {

namespace {

// How far `at` lies outside `area`, squared; 0 inside it.
qint64 distance2(const QRect& area, const QPoint& at) {
    const qint64 dx = at.x() < area.left()    ? area.left() - at.x()
                      : at.x() > area.right() ? at.x() - area.right()
                                              : 0;
    const qint64 dy = at.y() < area.top()      ? area.top() - at.y()
                      : at.y() > area.bottom() ? at.y() - area.bottom()
                                               : 0;
    return dx * dx + dy * dy;
}

// `start` of a span of `length`, moved into [low, high] as far as the span fits there; a span
// longer than the room starts at `low`.
int fit(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high + 1 - length));
}

// One axis of a popover beside its control: the control spans [low, high], the room [roomLow,
// roomHigh]. Where the popover of `length` goes: on the side asked for (`after`: past `high`)
// when it fits there, else on the other side when it fits there, else on the roomier side,
// slid back until it fits in the room.
int besides(int low, int high, int length, int gap, bool after, int roomLow, int roomHigh) {
    const int pastHigh = high + 1 + gap, beforeLow = low - gap - length;
    const bool fitsAfter = pastHigh + length - 1 <= roomHigh;
    const bool fitsBefore = beforeLow >= roomLow;
    int start;
    if (after ? fitsAfter : fitsBefore)
        start = after ? pastHigh : beforeLow;
    else if (after ? fitsBefore : fitsAfter)
        start = after ? beforeLow : pastHigh;
    else
        start = roomHigh - high >= low - roomLow ? pastHigh : beforeLow;
    return fit(start, length, roomLow, roomHigh);
}

} // namespace

std::optional<size_t> screenAt(const std::vector<QRect>& screens, const QPoint& at) {
    std::optional<size_t> best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].isEmpty()) continue;
        const qint64 d = distance2(screens[i], at);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QRect frame(const Request& r) {
    const QPoint anchor = r.over ? r.over->center() : r.near ? r.near->center() : r.pointer;
    const std::optional<size_t> index = screenAt(r.screens, anchor);
    QSize size = r.frame;
    if (index && r.minimum) {
        const QSize room = r.screens[*index].size();
        size = size.boundedTo(room).expandedTo(r.minimum->boundedTo(size));
    }
    QRect frame(QPoint(), size);
    if (r.over)
        frame.moveCenter(r.over->center());
    else if (index)
        frame.moveCenter(r.screens[*index].center());
    else
        frame.moveCenter(anchor);
    if (!index) return frame;
    const QRect& screen = r.screens[*index];
    frame.moveTopLeft({fit(frame.left(), frame.width(), screen.left(), screen.right()),
                       fit(frame.top(), frame.height(), screen.top(), screen.bottom())});
    return frame;
}

QPoint place(const Request& request) {
    return frame(request).topLeft();
}

bool canBeFrame(const QMargins& m) {
    // Well above a title bar at twice the usual scale.
    constexpr int thickest = 160;
    return std::min({m.left(), m.top(), m.right(), m.bottom()}) >= 0 &&
           std::max({m.left(), m.top(), m.right(), m.bottom()}) <= thickest;
}

QRect popover(const PopoverRequest& r) {
    const QRect& a = r.anchor;
    const bool acrossX = r.edge == Qt::TopEdge || r.edge == Qt::BottomEdge;
    const bool after = r.edge == Qt::BottomEdge || r.edge == Qt::RightEdge;
    const std::optional<size_t> index = screenAt(r.screens, a.center());
    if (!index) {
        QRect out(QPoint(), r.size);
        if (acrossX)
            out.moveTopLeft({a.center().x() - r.size.width() / 2,
                             after ? a.bottom() + 1 + r.gap : a.top() - r.gap - r.size.height()});
        else
            out.moveTopLeft({after ? a.right() + 1 + r.gap : a.left() - r.gap - r.size.width(),
                             a.center().y() - r.size.height() / 2});
        return out;
    }
    const QRect& screen = r.screens[*index];
    const QSize size = r.size.boundedTo(screen.size());
    QPoint at;
    if (acrossX) {
        at.setX(
            fit(a.center().x() - size.width() / 2, size.width(), screen.left(), screen.right()));
        at.setY(besides(a.top(), a.bottom(), size.height(), r.gap, after, screen.top(),
                        screen.bottom()));
    } else {
        at.setX(besides(a.left(), a.right(), size.width(), r.gap, after, screen.left(),
                        screen.right()));
        at.setY(
            fit(a.center().y() - size.height() / 2, size.height(), screen.top(), screen.bottom()));
    }
    return {at, size};
}

} // namespace WindowPlacement
