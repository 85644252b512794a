#pragma once
// Rounded rectangles with continuous corners: the curve starts further along each edge than a
// circular arc would and eases into the corner, so there is no visible seam where the straight
// edge ends.

#include <QPainterPath>
#include <QRectF>

namespace RoundedShape {

// The rectangle with continuous corners of `radius` (0 gives square corners). A radius too
// large for the rectangle is brought down to half its shorter side.
QPainterPath continuous(const QRectF& rect, qreal radius);
// A capsule: fully rounded short ends.
QPainterPath capsule(const QRectF& rect);
// A circle filling the square centred in `rect`.
QPainterPath circle(const QRectF& rect);

} // namespace RoundedShape
