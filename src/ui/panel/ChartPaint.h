#pragma once
// What the sparkline and the vital graph draw alike: the smooth curve through the points (a
// centripetal Catmull-Rom spline, alpha 0.5, which never loops or overshoots between two
// close points), the area under it, its threshold-coloured line and its fading fill.

#include "ui/panel/model/ThresholdGradient.h"

#include <QLinearGradient>
#include <QPointF>
#include <QPolygonF>
#include <vector>

class Theme;

namespace ChartPaint {

// The curve through every point, left to right, in the points' own coordinates, as straight
// pieces that stay within `tolerance` of it: a painter fills these far faster than it
// flattens the curve's Bézier segments itself, and at a fraction of a pixel they cannot be told
// apart. One point gives that point; none an empty polygon.
QPolygonF smoothPolygon(const std::vector<QPointF>& points, qreal tolerance = 0.1);
// The outline of the line along `curve`, `width` wide, with round caps and mitred joins, as
// one polygon to fill (non-zero winding). For a line that runs left to right, as a chart's
// does, this is a simple band, which the painter fills many times faster than it strokes the
// curve with a wide pen (a stroke is filled as overlapping pieces, one per segment and join).
QPolygonF ribbon(const QPolygonF& curve, qreal width);
// The area between the curve and the horizontal line at `floorY`; empty below two points.
QPolygonF areaPolygon(const QPolygonF& curve, qreal floorY);

// The stops laid over the height from `top` (location 0) to `bottom` (location 1). Two stops at
// one location make a hard edge: the second is moved down by a hair, since a gradient keeps one
// colour per location.
QLinearGradient lineGradient(const std::vector<GradientStop>& stops, const Theme& theme, qreal top,
                             qreal bottom);
// `color` from `topOpacity` at `top` to `bottomOpacity` at `bottom`.
QLinearGradient fade(const QColor& color, qreal topOpacity, qreal bottomOpacity, qreal top,
                     qreal bottom);

} // namespace ChartPaint
