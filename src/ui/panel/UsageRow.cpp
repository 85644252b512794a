/*
 * Lays out and draws one usage row by hand: the icon as a child widget at the left, then the name
 * and value on one baseline, the bar's track with its filled part, and an optional detail line.
 * geometry() works out every rectangle from the current size and fonts. Painting, shownName,
 * trackRect, barRect and the tooltips all call it, so they agree with one another. contentHeight
 * repeats the same stack height for the size hints.
 */
#include "ui/panel/UsageRow.h"

#include "ui/panel/AppIconView.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Logical pixels: side and vertical padding, icon side, icon-to-text gap, gap between lines, bar
// thickness, and the gap between name and value.
constexpr qreal kSide = 12;
constexpr qreal kVertical = 7;
constexpr qreal kIcon = 22;
constexpr qreal kSpacing = 10;
constexpr qreal kLineGap = 3;
constexpr qreal kBar = 4;
constexpr qreal kValueGap = 6;

QFont nameFont() {
    return PanelFont::make(13, FontWeight::medium);
}
QFont valueFont() {
    return PanelFont::make(12.5);
}
QFont detailFont() {
    return PanelFont::make(11);
}

} // namespace

UsageRow::UsageRow(const UsageRowModel& model, QWidget* parent) : QWidget(parent), view_(model) {
    icon_ = new AppIconView(model.icon, false, kIcon, this);
    icon_->setFixedSize(int(kIcon), int(kIcon));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Read as the name and the value joined by a comma, for example "name, value".
    setAccessibleName(model.name + QStringLiteral(", ") + model.value);
}

// Name and value share a line as tall as the larger ascent plus the larger descent. With ascent 12
// and descent 4 that gives 12+4+3+4 = 23, more with a detail line, and never less than the 22 of
// the icon.
qreal UsageRow::contentHeight() const {
    const QFontMetricsF name(nameFont()), value(valueFont());
    const qreal ascent = std::max(name.ascent(), value.ascent());
    const qreal descent = std::max(name.descent(), value.descent());
    qreal h = ascent + descent + kLineGap + kBar;
    if (view_.detail) h += kLineGap + QFontMetricsF(detailFont()).height();
    return std::max(h, kIcon);
}

QSize UsageRow::sizeHint() const {
    // Vertical padding on both sides: a 23 content height gives 37.
    return {320, int(std::ceil(contentHeight() + 2 * kVertical))};
}

QSize UsageRow::minimumSizeHint() const {
    // 2×12 + 22 + 10 + 40 = 96, which leaves at least 40 pixels for the text column.
    return {int(2 * kSide + kIcon + kSpacing + 40), sizeHint().height()};
}

UsageRow::Geometry UsageRow::geometry() const {
    const QFontMetricsF name(nameFont()), value(valueFont());
    const qreal ascent = std::max(name.ascent(), value.ascent());
    const qreal descent = std::max(name.descent(), value.descent());
    qreal stackHeight = ascent + descent + kLineGap + kBar;
    if (view_.detail) stackHeight += kLineGap + QFontMetricsF(detailFont()).height();

    const qreal left = kSide + kIcon + kSpacing;
    // The text column runs from after the icon to the right padding, never below zero.
    const qreal width = std::max<qreal>(0, this->width() - left - kSide);
    // The text stack is centred vertically in the row.
    const qreal top = (height() - stackHeight) / 2;
    Geometry g;
    g.baseline = top + ascent;
    // The value keeps its full width unless the column is narrower. The name takes the rest less
    // the gap: column 200 and value 40 leave the name 154.
    const qreal valueWidth = std::min(value.horizontalAdvance(view_.value), width);
    g.value = QRectF(left + width - valueWidth, top, valueWidth, ascent + descent);
    g.name =
        QRectF(left, top, std::max<qreal>(0, width - valueWidth - kValueGap), ascent + descent);
    // The track spans the whole column, under both name and value.
    g.track = QRectF(left, top + ascent + descent + kLineGap, width, kBar);
    if (view_.detail)
        g.detail =
            QRectF(left, g.track.bottom() + kLineGap, width, QFontMetricsF(detailFont()).height());
    return g;
}

QString UsageRow::shownName() const {
    return QFontMetricsF(nameFont())
        .elidedText(view_.name, Qt::ElideMiddle, geometry().name.width());
}

QRectF UsageRow::trackRect() const {
    return geometry().track;
}

QRectF UsageRow::barRect() const {
    const QRectF track = trackRect();
    // The filled part starts at the track's left, with the width UsageRowModel::barWidth gives for
    // the fraction on this track.
    return QRectF(track.topLeft(),
                  QSizeF(UsageRowModel::barWidth(track.width(), view_.fraction), track.height()));
}

void UsageRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The icon is not in a layout, so it is re-centred vertically on every resize.
    icon_->move(int(kSide), int(std::round((height() - kIcon) / 2)));
}

bool UsageRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Geometry g = geometry();
        // Over the name the full name is shown, over the detail line the full detail, elsewhere
        // any tip is hidden. The event is always taken as handled.
        if (g.name.contains(help->pos()))
            QToolTip::showText(help->globalPos(), view_.name, this);
        else if (view_.detail && g.detail.contains(help->pos()))
            QToolTip::showText(help->globalPos(), *view_.detail, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void UsageRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme theme = Theme::of(this);
    const Geometry g = geometry();

    p.setFont(nameFont());
    p.setPen(theme.color(PaletteColor::textWarm));
    p.drawText(QPointF(g.name.left(), g.baseline), shownName());
    p.setFont(valueFont());
    p.setPen(theme.color(PaletteColor::moonText));
    p.drawText(QPointF(g.value.left(), g.baseline), view_.value);

    // A radius of half the bar's thickness rounds the ends fully.
    const qreal r = kBar / 2;
    // The track is drawn first, then the filled part over it.
    p.fillPath(RoundedShape::continuous(g.track, r), theme.color(PaletteColor::inkLine, 0.35));
    p.fillPath(RoundedShape::continuous(barRect(), r), theme.color(PaletteColor::moonlight, 0.8));

    if (view_.detail) {
        p.setFont(detailFont());
        p.setPen(theme.color(PaletteColor::moonText));
        const QString shown =
            QFontMetricsF(detailFont()).elidedText(*view_.detail, Qt::ElideRight, g.detail.width());
        p.drawText(g.detail, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}
