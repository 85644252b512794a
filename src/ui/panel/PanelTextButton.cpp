/*
 * Draws a button as one left-aligned line of text in the moonText palette colour, passed through
 * pressedInk while the button is held down. Its size is the text's width and the font's height
 * plus the contents margins.
 */
#include "ui/panel/PanelTextButton.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>

PanelTextButton::PanelTextButton(const QString& text, qreal size, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setFont(PanelFont::make(size));
    setFocusPolicy(Qt::TabFocus);
    // Expanding horizontally lets the button fill its card's width, so the blank area beyond the
    // text still takes clicks.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PanelTextButton::sizeHint() const {
    const QFontMetricsF fm(font());
    const QMargins m = contentsMargins();
    return {int(std::ceil(fm.horizontalAdvance(text()))) + m.left() + m.right(),
            int(std::ceil(fm.height())) + m.top() + m.bottom()};
}

// The minimum equals the hint, so a layout never squeezes the button below the full width of its
// text.
QSize PanelTextButton::minimumSizeHint() const {
    return sizeHint();
}

void PanelTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme theme = Theme::of(this);
    QColor ink = theme.color(PaletteColor::moonText);
    if (isDown()) ink = theme.pressedInk(ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
