/*
 * Builds the small computer's outline in units of `size` and paints it. `geometry` makes the lid
 * face from four straight sides, with each corner rounded by `arcToPoint`. It makes the base band
 * as a continuous rounded rectangle and sets a square frame for the light. `paint` fills both
 * shapes with faint tints of the colour, strokes them at the line width and fills the light.
 * Shapes are inset by half the line width, so strokes stay inside the frame's width.
 */
#include "ui/panel/MacMiniShape.h"

#include "ui/panel/RoundedShape.h"

#include <algorithm>
#include <cmath>
#include <QLineF>
#include <QPainter>

namespace {

// Gives the angle in Qt's arc convention: an upward vector on screen, (0, -1), gives 90 and not
// -90.
qreal degrees(const QPointF& v) {
    // Qt's arc angles run counter-clockwise on screen, where y grows downward.
    return std::atan2(-v.y(), v.x()) * 180 / M_PI;
}

// From the path's current point along the line towards `corner`, round the corner towards
// `next` with a circular arc of `radius` that touches both lines.
void arcToPoint(QPainterPath& path, const QPointF& corner, const QPointF& next, qreal radius) {
    const QPointF from = path.currentPosition();
    const QLineF in(corner, from), out(corner, next);
    // `half` is half the angle between the two lines at the corner, folded into 0 to π/2 by the
    // remainder and the absolute value.
    const qreal a = qDegreesToRadians(in.angleTo(out));
    const qreal half = std::abs(std::remainder(a, 2 * M_PI)) / 2;
    // At half ≈ 0 the path turns straight back, and at half ≈ π/2 the path runs straight through.
    // In both cases tan(half) is zero or infinite, so no touching circle exists and the corner
    // stays sharp.
    if (radius <= 0 || half <= 1e-6 || std::abs(half - M_PI / 2) <= 1e-6) {
        path.lineTo(corner);
        return;
    }
    // Distance from the corner to where the circle touches each line: at a right angle, half is
    // 45°, so `reach` equals `radius`.
    const qreal reach = radius / std::tan(half);
    const QPointF u1 = (from - corner) / in.length();
    const QPointF u2 = (next - corner) / out.length();
    const QPointF t1 = corner + u1 * reach;
    const QPointF t2 = corner + u2 * reach;
    const QPointF bisector = (u1 + u2) / std::hypot((u1 + u2).x(), (u1 + u2).y());
    // The centre lies on the bisector, radius/sin(half) from the corner: radius·√2 for a right
    // angle.
    const QPointF centre = corner + bisector * (radius / std::sin(half));
    path.lineTo(t1);
    const qreal start = degrees(t1 - centre);
    // The sweep is wrapped into -180..180 so the arc takes the short way from t1 to t2, turning
    // whichever way the corner turns.
    qreal sweep = degrees(t2 - centre) - start;
    while (sweep > 180)
        sweep -= 360;
    while (sweep < -180)
        sweep += 360;
    path.arcTo(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), start,
               sweep);
}

} // namespace

MacMiniShape::Geometry MacMiniShape::geometry(qreal s) {
    Geometry g;
    const qreal W = 1.35 * s;
    // With size 10 the line width would be 0.8, so it is raised to 1.
    const qreal lw = std::max(0.08 * s, 1.0);
    const qreal m = lw / 2;
    g.width = W;
    g.lineWidth = lw;

    // The top edge is set in by 8% of the width on each side, while the bottom edge spans the
    // frame, giving a trapezoid.
    const QPointF topLeft(0.08 * W + m, 0.14 * s);
    const QPointF topRight(W - 0.08 * W - m, 0.14 * s);
    const QPointF bottomRight(W - m, 0.52 * s);
    const QPointF bottomLeft(m, 0.52 * s);
    // Starts mid-edge so that every corner, the first included, is reached along a straight side;
    // the upper corners get the larger radius.
    g.topFace.moveTo(W / 2, 0.14 * s);
    arcToPoint(g.topFace, topRight, bottomRight, 0.13 * W);
    arcToPoint(g.topFace, bottomRight, bottomLeft, 0.05 * W);
    arcToPoint(g.topFace, bottomLeft, topLeft, 0.05 * W);
    arcToPoint(g.topFace, topLeft, topRight, 0.13 * W);
    g.topFace.closeSubpath();

    // The band starts where the lid ends at 0.52·size and is 0.38·size high; its radius is the
    // smaller of the two bounds.
    g.baseBand = RoundedShape::continuous(QRectF(m, 0.52 * s, W - lw, 0.38 * s),
                                          std::min(0.19 * s, 0.12 * W));
    const qreal d = 0.07 * W;
    g.light = QRectF(0.8 * W, 0.71 * s - 0.035 * W, d, d);
    return g;
}

void MacMiniShape::paint(QPainter& painter, const QPointF& topLeft, qreal size,
                         const QColor& color) {
    const Geometry g = geometry(size);
    const auto tinted = [&](qreal opacity) {
        QColor c = color;
        // Scales the colour's own alpha, so a translucent colour stays proportionally fainter.
        c.setAlphaF(float(color.alphaF() * opacity));
        return c;
    };
    // save/restore keeps the translation, hint, pen and brush from reaching the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    painter.fillPath(g.topFace, tinted(0.18));
    painter.fillPath(g.baseBand, tinted(0.3));
    // Fills come before strokes, so the outlines are drawn over them.
    painter.setPen(QPen(color, g.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(g.topFace);
    painter.drawPath(g.baseBand);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(g.light);
    painter.restore();
}
