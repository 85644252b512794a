/*
 * Paints a small push button in two looks. With a tint, the plate is filled from the FilledButton
 * face with its label colour; without one, the shared plain bezel from paintBezel is drawn. Both
 * draw the label centred on one line and, when focused, a 2-point ring just outside the plate, in
 * the tint or in glow.
 */
#include "ui/panel/PanelButton.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <QPainter>

namespace {
constexpr int kHeight = 20;
constexpr qreal kTextSize = 11;
constexpr int kPadding = 9;
constexpr qreal kRadius = 5;
} // namespace

PanelButton::PanelButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(PanelFont::make(kTextSize));
    // TabFocus: focus comes from the keyboard only, not from clicks, so the ring appears only
    // after tabbing.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize PanelButton::sizeHint() const {
    // Text advance plus 9 on each side by 20 high; a label 40 wide gives 58 by 20.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * kPadding, kHeight};
}

QSize PanelButton::minimumSizeHint() const {
    // The minimum equals the hint, so a layout never squeezes the label.
    return sizeHint();
}

void PanelButton::setTint(std::optional<PaletteColor> tint) {
    // An unchanged tint skips the repaint.
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

std::optional<FilledButton::Face> PanelButton::filledFace(Scheme scheme) const {
    if (!tint_) return std::nullopt;
    const QColor fill = Theme(scheme).color(*tint_);
    return Face{fill, labelOn(fill)};
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    // Inset half a pixel so the antialiased edges fall on pixel centres; the extra half at the
    // bottom leaves room for the light scheme's shadow drawn half a point lower.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1);
    const QPainterPath shape = RoundedShape::continuous(plate, kRadius);
    if (const auto face = filledFace(theme.scheme())) {
        // A pressed button swaps the face's fill for pressedFill of that face.
        p.fillPath(shape, isDown() ? pressedFill(*face) : face->fill);
        if (hasFocus()) {
            p.setPen(QPen(theme.color(*tint_, 0.6), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(RoundedShape::continuous(plate.adjusted(-1, -1, 1, 1), kRadius + 1));
        }
        p.setFont(font());
        p.setPen(face->label);
        p.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine, text());
        return;
    }
    paintBezel(p, theme, plate, kRadius, isDown(), hasFocus());
    p.setFont(font());
    p.setPen(theme.text());
    p.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void PanelButton::paintBezel(QPainter& p, const Theme& theme, const QRectF& plate, qreal radius,
                             bool down, bool focused) {
    const QPainterPath shape = RoundedShape::continuous(plate, radius);
    // Dark: translucent white, more opaque while pressed (alpha 64 against 40), with a top
    // highlight inset by the radius so it stays on the straight edge.
    if (theme.isDark()) {
        p.fillPath(shape, QColor(255, 255, 255, down ? 64 : 40));
        p.setPen(QPen(QColor(255, 255, 255, 24), 0.5));
        p.drawLine(QPointF(plate.left() + radius, plate.top() + 0.25),
                   QPointF(plate.right() - radius, plate.top() + 0.25));
    } else {
        // Light: the shadow is the shape shifted down half a point, filled before the plate so
        // only its lower sliver shows.
        p.fillPath(shape.translated(0, 0.5), QColor(0, 0, 0, 30));
        p.fillPath(shape, down ? QColor(0xE4, 0xE4, 0xE4) : Qt::white);
        p.setPen(QPen(QColor(0, 0, 0, 26), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    if (focused) {
        p.setPen(QPen(theme.color(PaletteColor::glow, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(RoundedShape::continuous(plate.adjusted(-1, -1, 1, 1), radius + 1));
    }
}
