/*
 * Draws a button that is just a symbol, tinted with a palette colour or the default text colour
 * and deepened while held down. Its square size comes from the symbol's point size unless
 * `setSide` gives one of its own. The glyph itself always stays at the point size, centred in the
 * widget.
 */
#include "ui/panel/SymbolButton.h"

#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>

SymbolButton::SymbolButton(const QString& symbol, qreal pointSize, const QString& help,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), pointSize_(pointSize) {
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setColor(std::optional<PaletteColor> color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void SymbolButton::setSide(qreal side) {
    side_ = side;
    // Only the size hint changes, so layouts are told to recompute it; the glyph is unaffected.
    updateGeometry();
}

QSize SymbolButton::sizeHint() const {
    // A side of 0 means no side of its own. Example: a 12 point symbol gives 13.8, rounded up to a
    // 14 by 14 hint.
    const int s = int(std::ceil(side_ > 0 ? side_ : SymbolIcon::side(pointSize_)));
    return {s, s};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme theme = Theme::of(this);
    QColor ink = theme.ink(color_);
    // A held-down button draws its ink moved towards the primary colour.
    if (isDown()) ink = theme.pressedInk(ink);
    SymbolIcon::paint(p, SymbolIcon::box(QRectF(rect()).center(), pointSize_), symbol_, ink);
}
