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

QPoint place(const Request& r) {
    const QPoint anchor = r.over ? r.over->center() : r.near ? r.near->center() : r.pointer;
    const std::optional<size_t> index = screenAt(r.screens, anchor);
    QRect frame(QPoint(), r.frame);
    if (r.over)
        frame.moveCenter(r.over->center());
    else if (index)
        frame.moveCenter(r.screens[*index].center());
    else
        frame.moveCenter(anchor);
    if (!index) return frame.topLeft();
    const QRect& screen = r.screens[*index];
    return {fit(frame.left(), frame.width(), screen.left(), screen.right()),
            fit(frame.top(), frame.height(), screen.top(), screen.bottom())};
}

} // namespace WindowPlacement
