/*
 * Draws a button with no bezel: its text, then an optional symbol, both in one ink chosen when it
 * is painted. sizeHint and paintEvent use the same layout (the text's advance, then the spacing,
 * then the symbol's side), so the two must change together.
 */
#include "ui/panel/PanelLink.h"

#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>

PanelLink::PanelLink(const QString& text, qreal size, FontWeight weight, PaletteColor color,
                     QWidget* parent)
    : PanelLink(text, size, weight, parent) {
    // The delegating constructor sets up everything else first. Setting color_ afterwards makes
    // the palette colour replace the link colour.
    color_ = color;
}

PanelLink::PanelLink(const QString& text, qreal size, FontWeight weight, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setFont(PanelFont::make(size, weight));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PanelLink::setTrailingSymbol(const QString& name, qreal pointSize, qreal spacing) {
    symbol_ = name;
    symbolPoints_ = pointSize;
    symbolSpacing_ = spacing;
    updateGeometry();
    update();
}

QSize PanelLink::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text());
    qreal h = fm.height();
    if (!symbol_.isEmpty()) {
        w += symbolSpacing_ + SymbolIcon::side(symbolPoints_);
        // The height is the taller of the text's line and the symbol.
        h = std::max(h, SymbolIcon::side(symbolPoints_));
    }
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void PanelLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme theme = Theme::of(this);
    QColor ink = color_ ? theme.color(*color_) : theme.link();
    // While the button is held down, the ink switches to the theme's pressed variant.
    if (isDown()) ink = theme.pressedInk(ink);
    const QFontMetricsF fm(font());
    const qreal textWidth = fm.horizontalAdvance(text());
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!symbol_.isEmpty()) {
        const qreal s = SymbolIcon::side(symbolPoints_);
        // The symbol is centred vertically and starts just after the text's advance plus the
        // spacing.
        const QPointF centre(textWidth + symbolSpacing_ + s / 2, height() / 2.0);
        SymbolIcon::paint(p, SymbolIcon::box(centre, symbolPoints_), symbol_, ink);
    }
}
