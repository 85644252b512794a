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

QFont axisFont() {
    return PanelFont::make(kAxisFont);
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
    return QRectF(rect.left(), rect.top() + kTopRoom,
                  std::max<qreal>(0, rect.width() - labels - kLabelGap),
                  std::max<qreal>(0, rect.height() - kTopRoom - fm.height() - kLabelGap));
}

qreal VitalChart::xOf(const QRectF& plot, const VitalHistorySheetModel& model, double minutes) {
    const auto t = model.timeDomain();
    if (!(t.high - t.low > 0)) return plot.center().x();
    return plot.left() + (minutes - t.low) / (t.high - t.low) * plot.width();
}

qreal VitalChart::yOf(const QRectF& plot, const VitalHistorySheetModel& model, double value) {
    const auto d = model.valueDomain();
    return plot.bottom() - (value - d.low) / (d.high - d.low) * plot.height();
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
    const auto domain = m.valueDomain();
    const QFont font = axisFont();
    const QFontMetricsF fm(font);
    const QColor labelColor = theme.color(PaletteColor::moonText);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);

    // Grid and labels of the value axis (trailing side).
    for (double v : m.valueTicks()) {
        const qreal y = yOf(plot, m, v);
        p.setPen(QPen(theme.color(PaletteColor::inkLine, 0.4), 0.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(labelColor);
        p.drawText(QPointF(plot.right() + kLabelGap, y + fm.ascent() / 2 - fm.descent() / 2),
                   m.formatted(v));
    }
    // Grid and labels of the time axis; a label that would run into the previous one (or out
    // of the chart) is left out, the grid line stays.
    qreal freeLeftOf = rect.right() + 1;
    for (double t : m.timeTicks()) {
        const qreal x = xOf(plot, m, t);
        p.setPen(QPen(theme.color(PaletteColor::inkLine, 0.5), 0.5));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString label = VitalHistorySheetModel::timeLabel(t);
        const qreal w = fm.horizontalAdvance(label);
        qreal left = std::clamp(x - w / 2, rect.left(), rect.right() - w);
        if (left + w + 4 > freeLeftOf) continue;
        p.setPen(labelColor);
        p.drawText(QPointF(left, plot.bottom() + kLabelGap + fm.ascent()), label);
        freeLeftOf = left;
    }

    // The history.
    std::vector<QPointF> points;
    points.reserve(m.values.size());
    for (const auto& pt : m.points())
        if (std::isfinite(pt.value))
            points.emplace_back(xOf(plot, m, pt.minutes), yOf(plot, m, pt.value));
    if (!points.empty()) {
        p.save();
        p.setClipRect(plot.adjusted(-lineWidth, -kTopRoom, lineWidth, 0));
        const QPainterPath curve = ChartPaint::smoothPath(points);
        const QColor base = theme.color(m.color);
        p.fillPath(ChartPaint::areaPath(curve, points, plot.bottom()),
                   ChartPaint::fade(base, fillTop, fillBottom, plot.top(), plot.bottom()));
        if (points.size() >= 2) {
            QPen line(QBrush(ChartPaint::lineGradient(m.gradient(domain.low, domain.high), theme,
                                                      plot.top(), plot.bottom())),
                      lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawPath(curve);
        }
        p.restore();
    }

    // The warning levels near the history.
    const auto history = m.history();
    const QFont markFont = PanelFont::make(kMarkFont, FontWeight::medium);
    const QFontMetricsF markMetrics(markFont);
    for (const auto& mark : m.shownMarks(history.low, history.high)) {
        const qreal y = yOf(plot, m, mark.value);
        const PaletteColor c = VitalHistorySheetModel::markColor(mark.reading);
        QPen dashed(theme.color(c, 0.55), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({4, 4});
        p.setPen(dashed);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setFont(markFont);
        p.setPen(theme.color(c, 0.9));
        p.drawText(QPointF(plot.left(), y + 1 + markMetrics.ascent()), mark.label);
    }

    // The selected sample.
    if (const auto index = m.selectedIndex(selected)) {
        const auto pt = m.points()[*index];
        const qreal x = xOf(plot, m, pt.minutes);
        QPen dashed(theme.color(PaletteColor::moonText, 0.5), 1, Qt::CustomDashLine, Qt::FlatCap);
        dashed.setDashPattern({3, 3});
        p.setPen(dashed);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (std::isfinite(pt.value)) {
            const qreal r = std::sqrt(kPointArea / M_PI);
            p.setPen(Qt::NoPen);
            p.setBrush(theme.color(m.color));
            p.drawEllipse(QPointF(x, yOf(plot, m, pt.value)), r, r);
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
