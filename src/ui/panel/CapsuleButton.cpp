/*
 * Implements a capsule button whose size follows its text and padding. Its plate and word colours
 * come from the fill and ink callbacks, evaluated against a theme each time it paints. filledFace
 * reports the same resting colours, so contrast checks see what is drawn.
 */
#include "ui/panel/CapsuleButton.h"

#include "ui/panel/RoundedShape.h"

#include <cmath>
#include <QPainter>

CapsuleButton::CapsuleButton(const QString& text, const QFont& font, Fill fill, Ink ink,
                             QSize padding, int height, QWidget* parent)
    : QAbstractButton(parent), fill_(std::move(fill)), ink_(std::move(ink)), padding_(padding),
      height_(height) {
    setText(text);
    setFont(font);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // For a word 30.2 wide with a padding width of 10, the width is ceil(30.2) = 31, plus 20,
    // giving 51.
    const int width = int(std::ceil(fm.horizontalAdvance(text()))) + 2 * padding_.width();
    const int height =
        height_ > 0 ? height_ : int(std::ceil(fm.height())) + 2 * padding_.height();
    return {width, height};
}

std::optional<FilledButton::Face> CapsuleButton::filledFace(Scheme scheme) const {
    const Theme theme(scheme);
    // The resting face passes down = false, as paintEvent does when the button is not pressed. Its
    // theme is built from the given scheme, not from the widget tree.
    return Face{fill_(theme, false), ink_(theme)};
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(fill_(theme, isDown()));
    // A corner radius of half the height turns both ends into full half circles.
    p.drawPath(RoundedShape::continuous(r, r.height() / 2));
    p.setFont(font());
    p.setPen(ink_(theme));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
}
