/*
 * Lays out its entries in one row and measures them the same way it paints them: each entry is a
 * 12 by 2 capsule, a 5 px gap and the text, with 12 px before the next entry. E.g. texts 20 and 30
 * wide need 12+5+20 + 12 + 12+5+30 = 96 px; the trailing gap is not counted.
 */
#include "ui/panel/VitalLegend.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>

namespace {

constexpr qreal kEntryGap = 12;
constexpr qreal kSwatchGap = 5;
constexpr QSizeF kSwatch(12, 2);

QFont legendFont() {
    return PanelFont::make(11);
}

} // namespace

VitalLegend::VitalLegend(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VitalLegend::setEntries(const std::vector<VitalHistorySheetModel::LegendEntry>& entries) {
    entries_ = entries;
    updateGeometry();
    update();
}

QSize VitalLegend::sizeHint() const {
    const QFontMetricsF fm(legendFont());
    qreal w = 0;
    for (const auto& e : entries_)
        w += (w > 0 ? kEntryGap : 0) + kSwatch.width() + kSwatchGap + fm.horizontalAdvance(e.text);
    return {int(std::ceil(w)), int(std::ceil(fm.height()))};
}

// A zero width lets layouts narrow the legend below its row; entries past its right edge are then
// cut off.
QSize VitalLegend::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void VitalLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme theme = Theme::of(this);
    const QFont font = legendFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    const qreal mid = height() / 2.0;
    // Centres the text on the swatch: the baseline sits half of ascent minus descent below the
    // middle.
    const qreal baseline = mid + (fm.ascent() - fm.descent()) / 2;
    qreal x = 0;
    for (const auto& e : entries_) {
        const QRectF swatch(QPointF(x, mid - kSwatch.height() / 2), kSwatch);
        p.fillPath(RoundedShape::continuous(swatch, kSwatch.height() / 2), theme.color(e.color));
        x += kSwatch.width() + kSwatchGap;
        p.setPen(theme.color(PaletteColor::moonText));
        p.drawText(QPointF(x, baseline), e.text);
        x += fm.horizontalAdvance(e.text) + kEntryGap;
    }
}
