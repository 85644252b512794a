/*
 * Draws a small chart of a model's values: the smoothed line over a fill that fades downwards. The
 * widget keeps its own copy of the model, repaints only when a different one arrives, and hands
 * its whole rectangle to the static `paint`. Other code can call `paint` on any painter and frame.
 * `paint` maps each finite value to a point, smooths the points into a curve, fills the area below
 * it, then draws the line as a filled band coloured by the model's threshold gradient over the
 * same scale.
 */
#include "ui/panel/Sparkline.h"

#include "ui/panel/ChartPaint.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Clicks and hovers pass through to whatever lies underneath; the chart only displays.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Sparkline::setModel(const SparklineModel& model) {
    // An equal model leaves the picture as it is, so no repaint is scheduled.
    if (model == view_) return;
    view_ = model;
    update();
}

void Sparkline::paint(QPainter& painter, const QRectF& rect, const SparklineModel& model,
                      const Theme& theme) {
    if (rect.isEmpty()) return;
    std::vector<QPointF> points;
    const SparklineModel::Scale scale = model.scale();
    // The scale adds a margin of at least 1 above and below the values, so the span is at least 2
    // and never zero.
    const qreal span = scale.top - scale.floor;
    const size_t n = model.values.size();
    for (size_t i = 0; i < n; ++i) {
        const double v = model.values[i];
        // A skipped value still keeps its horizontal slot, so later points do not shift left, and
        // the curve joins across the gap.
        if (!std::isfinite(v)) continue;
        // Example: with 5 values in a frame from x 0 to 100, value 2 lands at x 50; a single value
        // sits at the centre.
        const qreal x =
            n > 1 ? rect.left() + rect.width() * qreal(i) / qreal(n - 1) : rect.center().x();
        // Example: with floor 0, top 10, v 5 and a frame 40 high whose bottom is at 40, y is 20,
        // half way up.
        const qreal y = rect.bottom() - (v - scale.floor) / span * rect.height();
        points.emplace_back(x, y);
    }
    // With no finite values, nothing at all is drawn.
    if (points.empty()) return;

    // The clip, render hints, pen and brush set below are undone by the matching restore, so the
    // caller's painter comes back unchanged.
    painter.save();
    // A plain rectangle clip: its edge is not smoothed.
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF curve = ChartPaint::smoothPolygon(points);
    const QColor base = theme.color(model.color);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ChartPaint::fade(base, fillTop, fillBottom, rect.top(), rect.bottom()));
    // The area's upper edge lies under the line, so it needs no smoothing of its own.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPolygon(ChartPaint::areaPolygon(curve, rect.bottom()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The line, round-capped and mitred, filled as one band.
    painter.setBrush(ChartPaint::lineGradient(model.gradient(scale.floor, scale.top), theme,
                                              rect.top(), rect.bottom()));
    // Winding fill keeps the spots where the band overlaps itself, as at sharp turns, filled
    // rather than punched out.
    painter.drawPolygon(ChartPaint::ribbon(curve, lineWidth), Qt::WindingFill);
    painter.restore();
}

void Sparkline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), view_, Theme::of(this));
}
