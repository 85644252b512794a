#pragma once
// What the sparkline and the vital graph draw alike: the smooth curve through the points (a
// centripetal Catmull-Rom spline, alpha 0.5, which never loops or overshoots between two
// close points), the area under it, its threshold-coloured line and its fading fill.

#include "ui/panel/ThresholdGradient.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPointF>
#include <vector>

class Theme;

namespace ChartPaint {

// The curve through every point, left to right, in the points' own coordinates. One point
// gives a path that only moves there; none an empty path.
QPainterPath smoothPath(const std::vector<QPointF>& points);
// The area between the curve and the horizontal line at `floorY`.
QPainterPath areaPath(const QPainterPath& curve, const std::vector<QPointF>& points, qreal floorY);

// The stops laid over the height from `top` (location 0) to `bottom` (location 1). Two stops at
// one location make a hard edge: the second is moved down by a hair, since a gradient keeps one
// colour per location.
QLinearGradient lineGradient(const std::vector<GradientStop>& stops, const Theme& theme, qreal top,
                             qreal bottom);
// `color` from `topOpacity` at `top` to `bottomOpacity` at `bottom`.
QLinearGradient fade(const QColor& color, qreal topOpacity, qreal bottomOpacity, qreal top,
                     qreal bottom);

} // namespace ChartPaint
