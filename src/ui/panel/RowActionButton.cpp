/*
 * Paints a small round icon button: a faint 20-wide disc with the symbol centred on it in the
 * moon-text colour. It never takes keyboard focus, and it accepts presses only inside the disc.
 * The label serves only as tooltip and accessible name.
 */
#include "ui/panel/RowActionButton.h"

#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <QPainter>

namespace {
constexpr qreal kDiscOpacity = 0.07;
constexpr qreal kSymbolPoints = 9.5;
} // namespace

RowActionButton::RowActionButton(const QString& symbol, const QString& label, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setLabel(label);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RowActionButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void RowActionButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

QSize RowActionButton::sizeHint() const {
    return {side, side};
}

bool RowActionButton::hitButton(const QPoint& pos) const {
    // The hit test measures from the pixel's centre. In the 20-square widget, position (0,0) lies
    // about 13.4 from the centre (10,10), beyond the radius of 10, so a corner press misses.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const qreal r = side / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void RowActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const QPointF centre = QRectF(rect()).center();
    p.setPen(Qt::NoPen);
    p.setBrush(theme.primary(kDiscOpacity));
    p.drawEllipse(centre, side / 2.0, side / 2.0);
    SymbolIcon::paint(p, SymbolIcon::box(centre, kSymbolPoints), symbol_,
                      theme.color(PaletteColor::moonText));
}
