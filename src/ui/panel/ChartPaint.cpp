#include "ui/panel/ChartPaint.h"

#include "ui/panel/Theme.h"

#include <algorithm>
#include <cmath>

namespace ChartPaint {
namespace {

constexpr qreal kAlpha = 0.5;
constexpr qreal kTiny = 1e-12;

qreal distancePow(const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    return std::pow(d.x() * d.x() + d.y() * d.y(), kAlpha / 2);
}

} // namespace

QPainterPath smoothPath(const std::vector<QPointF>& p) {
    QPainterPath path;
    if (p.empty()) return path;
    path.moveTo(p.front());
    if (p.size() == 2) path.lineTo(p[1]);
    if (p.size() <= 2) return path;
    // Each segment p1 → p2 uses its neighbours p0 and p3 (the end points stand in for the
    // missing neighbour at either end) and becomes one cubic Bézier segment.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const QPointF& p0 = p[i == 0 ? 0 : i - 1];
        const QPointF& p1 = p[i];
        const QPointF& p2 = p[i + 1];
        const QPointF& p3 = p[i + 2 < p.size() ? i + 2 : i + 1];
        const qreal d1 = distancePow(p0, p1), d2 = distancePow(p1, p2), d3 = distancePow(p2, p3);
        QPointF c1 = p1, c2 = p2;
        if (d1 > kTiny) {
            const qreal a = 2 * d1 * d1 + 3 * d1 * d2 + d2 * d2;
            const qreal n = 3 * d1 * (d1 + d2);
            c1 = (p1 * a - p0 * (d2 * d2) + p2 * (d1 * d1)) / n;
        }
        if (d3 > kTiny) {
            const qreal b = 2 * d3 * d3 + 3 * d3 * d2 + d2 * d2;
            const qreal m = 3 * d3 * (d3 + d2);
            c2 = (p2 * b + p1 * (d3 * d3) - p3 * (d2 * d2)) / m;
        }
        if (d2 <= kTiny)
            path.lineTo(p2);
        else
            path.cubicTo(c1, c2, p2);
    }
    return path;
}

QPainterPath areaPath(const QPainterPath& curve, const std::vector<QPointF>& points, qreal floorY) {
    QPainterPath area;
    if (points.size() < 2) return area;
    area = curve;
    area.lineTo(points.back().x(), floorY);
    area.lineTo(points.front().x(), floorY);
    area.closeSubpath();
    return area;
}

QLinearGradient lineGradient(const std::vector<GradientStop>& stops, const Theme& theme, qreal top,
                             qreal bottom) {
    QLinearGradient g(0, top, 0, bottom);
    const qreal hair = 1e-6;
    qreal previous = -1;
    QGradientStops out;
    for (const GradientStop& s : stops) {
        qreal at = std::clamp(s.location, 0.0, 1.0);
        if (at <= previous) at = std::min(1.0, previous + hair);
        // A stop pushed past the end would replace the last colour; the last one wins anyway.
        if (!out.isEmpty() && at <= out.back().first)
            out.back().second = theme.color(s.color);
        else
            out.push_back({at, theme.color(s.color)});
        previous = at;
    }
    if (out.isEmpty()) out.push_back({0, theme.primary()});
    g.setStops(out);
    return g;
}

QLinearGradient fade(const QColor& color, qreal topOpacity, qreal bottomOpacity, qreal top,
                     qreal bottom) {
    QLinearGradient g(0, top, 0, bottom);
    QColor a = color, b = color;
    a.setAlphaF(float(color.alphaF() * topOpacity));
    b.setAlphaF(float(color.alphaF() * bottomOpacity));
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

} // namespace ChartPaint
