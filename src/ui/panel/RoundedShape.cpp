#include "ui/panel/RoundedShape.h"

#include <algorithm>

namespace RoundedShape {
namespace {

// How far along each edge the corner curve begins, in radii, and how far from the corner its
// handles sit.
constexpr qreal kReach = 1.28;
constexpr qreal kHandle = 0.35; // the curve passes where a circular corner would at 45°

} // namespace

QPainterPath continuous(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    const qreal half = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, 0.0, half);
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    const qreal reach = radius * kReach;
    if (reach > half) {
        // No room for the eased curve: a circular corner of the same radius.
        path.addRoundedRect(r, radius, radius);
        return path;
    }
    const qreal h = radius * kHandle;
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - h, t, rt, t + h, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - h, rt - h, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + h, b, l, b - h, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + h, l + h, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath circle(const QRectF& rect) {
    QPainterPath path;
    const qreal side = std::min(rect.width(), rect.height());
    path.addEllipse(QRectF(0, 0, side, side).translated(rect.center() - QPointF(side, side) / 2));
    return path;
}

} // namespace RoundedShape
