#include "ui/panel/VitalChart.h"

#include "ui/panel/ChartPaint.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/Theme.h"

#include <algorithm>
#include <cmath>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr qreal kAxisFont = 10;
constexpr qreal kLabelGap = 4; // between the plot and its labels
constexpr qreal kTopRoom = 4;  // above the plot, so the line's cap at the top shows whole
constexpr qreal kMarkFont = 10;
constexpr qreal kPointArea = 70; // the selected point's area in square points
constexpr qreal kGrid = 0.5;     // grid lines: one device pixel at 2x, filled as rectangles

// `top` at `opacity` over `bottom`.
QColor over(const QColor& top, qreal opacity, const QColor& bottom) {
    const auto mix = [&](float a, float b) { return float(a * opacity + b * (1 - opacity)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

QFont axisFont() {
    return PanelFont::make(kAxisFont);
}

QFont markFont() {
    return PanelFont::make(kMarkFont, FontWeight::medium);
}

// Where a warning level's label goes: under or over its line, at the leading or the trailing
// end, the first place the history's line does not run through (the line's points with x in
// the label's span, widened by the line's half width). None free: the first place, on a plate.
struct MarkLabel {
    QRectF box;
    bool plate = false;
};

MarkLabel placeMarkLabel(const QSizeF& size, qreal y, const QRectF& plot, qreal top,
                         const std::vector<QPointF>& line, qreal halfWidth) {
    const qreal below = y + 1;
    const qreal above = y - 1 - size.height();
    const qreal left = plot.left();
    const qreal right = plot.right() - size.width();
    const QRectF places[] = {QRectF(QPointF(left, below), size), QRectF(QPointF(left, above), size),
                             QRectF(QPointF(right, below), size),
                             QRectF(QPointF(right, above), size)};
    const auto free = [&](const QRectF& box) {
        if (box.top() < top || box.bottom() > plot.bottom()) return false;
        for (size_t i = 0; i < line.size(); ++i) {
            // Each stretch of the line between two points, against the box widened by the
            // line's half width.
            const QPointF a = line[i];
            const QPointF b = i + 1 < line.size() ? line[i + 1] : a;
            if (std::max(a.x(), b.x()) < box.left() - halfWidth ||
                std::min(a.x(), b.x()) > box.right() + halfWidth)
                continue;
            if (std::max(a.y(), b.y()) >= box.top() - halfWidth &&
                std::min(a.y(), b.y()) <= box.bottom() + halfWidth)
                return false;
        }
        return true;
    };
    for (const QRectF& box : places)
        if (free(box)) return {box, false};
    return {places[0], true};
}

} // namespace

VitalChart::VitalChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
}

void VitalChart::setModel(const VitalHistorySheetModel& model) {
    view_ = model;
    setFixedHeight(int(model.chartHeight()));
    update();
}

void VitalChart::setSelected(std::optional<double> minutes) {
    if (minutes == selected_) return;
    selected_ = minutes;
    update();
    emit selectedChanged(selected_);
}

QRectF VitalChart::plotRect(const QRectF& rect, const VitalHistorySheetModel& model) {
    const QFontMetricsF fm(axisFont());
    qreal labels = 0;
    for (double v : model.valueTicks())
        labels = std::max(labels, fm.horizontalAdvance(model.formatted(v)));
    // A warning level's label may sit above its line, and the highest level is often the
    // chart's top: room for one line of it there.
    const auto history = model.history();
    const qreal top = kTopRoom + (model.shownMarks(history.low, history.high).empty()
                                      ? 0
                                      : QFontMetricsF(markFont()).height());
    return QRectF(rect.left(), rect.top() + top,
                  std::max<qreal>(0, rect.width() - labels - kLabelGap),
                  std::max<qreal>(0, rect.height() - top - fm.height() - kLabelGap));
}

namespace {

// Where times and values lie in a plot; the domains are worked out once per drawing.
struct Mapping {
    QRectF plot;
    VitalHistorySheetModel::Range time, value;

    Mapping(const QRectF& plot, const VitalHistorySheetModel& model)
        : plot(plot), time(model.timeDomain()), value(model.valueDomain()) {}

    qreal x(double minutes) const {
        if (!(time.high - time.low > 0)) return plot.center().x();
        return plot.left() + (minutes - time.low) / (time.high - time.low) * plot.width();
    }
    qreal y(double v) const {
        return plot.bottom() - (v - value.low) / (value.high - value.low) * plot.height();
    }
};

} // namespace

qreal VitalChart::xOf(const QRectF& plot, const VitalHistorySheetModel& model, double minutes) {
    return Mapping(plot, model).x(minutes);
}

qreal VitalChart::yOf(const QRectF& plot, const VitalHistorySheetModel& model, double value) {
    return Mapping(plot, model).y(value);
}

double VitalChart::minutesAt(const QRectF& plot, const VitalHistorySheetModel& model, qreal x) {
    const auto t = model.timeDomain();
    if (plot.width() <= 0) return t.high;
    const double at = t.low + (x - plot.left()) / plot.width() * (t.high - t.low);
    return std::clamp(at, t.low, t.high);
}

void VitalChart::paint(QPainter& p, const QRectF& rect, const VitalHistorySheetModel& m,
                       std::optional<double> selected, const Theme& theme) {
    const QRectF plot = plotRect(rect, m);
    if (plot.isEmpty()) return;
    const Mapping map(plot, m);
    const auto& domain = map.value;
    const std::vector<VitalHistorySheetModel::Point> points = m.points();
    const QFont font = axisFont();
    const QFontMetricsF fm(font);
    const QColor labelColor = theme.color(PaletteColor::moonText);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);

    // The grid lines are mixed with the window's colour, which the chart always stands on: an
    // opaque line is a plain rectangle fill, where a see-through one is blended pixel by pixel
    // (for a line across the whole height, most of the chart's drawing time).
    const QColor valueGrid =
        over(theme.color(PaletteColor::inkLine), 0.4, theme.windowBackground());
    const QColor timeGrid = over(theme.color(PaletteColor::inkLine), 0.5, theme.windowBackground());

    // Grid and labels of the value axis (trailing side).
    for (double v : m.valueTicks()) {
        const qreal y = map.y(v);
        p.fillRect(QRectF(plot.left(), y - kGrid / 2, plot.width(), kGrid), valueGrid);
        p.setPen(labelColor);
        p.drawText(QPointF(plot.right() + kLabelGap, y + fm.ascent() / 2 - fm.descent() / 2),
                   m.formatted(v));
    }
    // Grid and labels of the time axis; a label that would run into the previous one (or out
    // of the chart) is left out, the grid line stays.
    qreal freeLeftOf = rect.right() + 1;
    for (double t : m.timeTicks()) {
        const qreal x = map.x(t);
        p.fillRect(QRectF(x - kGrid / 2, plot.top(), kGrid, plot.height()), timeGrid);
        const QString label = VitalHistorySheetModel::timeLabel(t);
        const qreal w = fm.horizontalAdvance(label);
        qreal left = std::clamp(x - w / 2, rect.left(), rect.right() - w);
        if (left + w + 4 > freeLeftOf) continue;
        p.setPen(labelColor);
        p.drawText(QPointF(left, plot.bottom() + kLabelGap + fm.ascent()), label);
        freeLeftOf = left;
    }

    // The history.
    std::vector<QPointF> line;
    line.reserve(points.size());
    for (const auto& pt : points)
        if (std::isfinite(pt.value)) line.emplace_back(map.x(pt.minutes), map.y(pt.value));
    if (!line.empty()) {
        p.save();
        p.setClipRect(plot.adjusted(-lineWidth, -kTopRoom, lineWidth, 0));
        const QPolygonF curve = ChartPaint::smoothPolygon(line);
        const QColor base = theme.color(m.color);
        p.setPen(Qt::NoPen);
        p.setBrush(ChartPaint::fade(base, fillTop, fillBottom, plot.top(), plot.bottom()));
        // The area's upper edge lies under the line, so it needs no smoothing of its own.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawPolygon(ChartPaint::areaPolygon(curve, plot.bottom()));
        p.setRenderHint(QPainter::Antialiasing, true);
        if (line.size() >= 2) {
            // The line, round-capped and mitred, filled as one band.
            p.setBrush(ChartPaint::lineGradient(m.gradient(domain.low, domain.high), theme,
                                                plot.top(), plot.bottom()));
            p.drawPolygon(ChartPaint::ribbon(curve, lineWidth), Qt::WindingFill);
        }
        p.restore();
    }

    // The warning levels near the history.
    const auto history = m.history();
    // The line as drawn (smoothed, so it may swing past its points), for the labels to avoid.
    std::vector<QPointF> drawn;
    if (line.size() >= 2) {
        const QPolygonF curve = ChartPaint::smoothPolygon(line);
        drawn.assign(curve.begin(), curve.end());
    } else {
        drawn = line;
    }
    const QFont labelFont = markFont();
    const QFontMetricsF markMetrics(labelFont);
    for (const auto& mark : m.shownMarks(history.low, history.high)) {
        const qreal y = map.y(mark.value);
        const PaletteColor c = VitalHistorySheetModel::markColor(mark.reading);
        QPen dashed(theme.color(c, 0.55), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({4, 4});
        p.setPen(dashed);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QSizeF size(markMetrics.horizontalAdvance(mark.label), markMetrics.height());
        const MarkLabel label = placeMarkLabel(size, y, plot, rect.top(), drawn, lineWidth / 2);
        if (label.plate) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.windowBackground());
            p.drawRoundedRect(label.box.adjusted(-2, 0, 2, 0), 3, 3);
        }
        p.setFont(labelFont);
        // Opaque: a tenth see-through, `glow` and `alert` fall under 4.5:1 on a card in light.
        p.setPen(theme.color(c));
        p.drawText(QPointF(label.box.left(), label.box.top() + markMetrics.ascent()), mark.label);
    }

    // The selected sample.
    if (const auto index = m.selectedIndex(selected)) {
        const auto& pt = points[*index];
        const qreal x = map.x(pt.minutes);
        QPen dashed(theme.color(PaletteColor::moonText, 0.5), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({3, 3});
        p.setPen(dashed);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (std::isfinite(pt.value)) {
            const qreal r = std::sqrt(kPointArea / M_PI);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.color(m.color));
            p.drawEllipse(QPointF(x, map.y(pt.value)), r, r);
        }
    }
    p.restore();
}

void VitalChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), view_, selected_, Theme::of(this));
}

void VitalChart::selectAt(qreal x) {
    setSelected(minutesAt(plotRect(rect(), view_), view_, x));
}

void VitalChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    selectAt(event->position().x());
}

void VitalChart::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    selectAt(event->position().x());
}

void VitalChart::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    setSelected(std::nullopt);
}
