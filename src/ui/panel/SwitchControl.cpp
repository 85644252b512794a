/*
 * Draws a small on/off switch and reports flips without changing itself. The button is checkable,
 * but its own click never toggles it. Each click emits `flipped` with the opposite of the shown
 * state. The shown state changes only when `setOn` is called, and painting draws the track, the
 * knob and a focus ring from that state.
 */
#include "ui/panel/SwitchControl.h"

#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <QPainter>

namespace {
constexpr int kWidth = 26;
constexpr int kHeight = 15;
} // namespace

SwitchControl::SwitchControl(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Because `nextCheckState` does nothing, `isChecked()` is still the old value when `clicked`
    // fires, so its negation is the value asked for.
    connect(this, &QAbstractButton::clicked, this, [this] { emit flipped(!isChecked()); });
}

void SwitchControl::setTint(PaletteColor tint) {
    tint_ = tint;
    update();
}

QSize SwitchControl::sizeHint() const {
    return {kWidth, kHeight};
}

// The shown value follows the service, not the click.
void SwitchControl::nextCheckState() {}

void SwitchControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    // The 26 by 15 track is centred when the widget is given more room than that.
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(kWidth, kHeight))
                             .translated((width() - kWidth) / 2.0, (height() - kHeight) / 2.0);
    const bool on = isChecked();
    // On takes the tint; off is a faint wash of the primary colour, stronger in dark where a tenth
    // would barely show.
    QColor fill = on ? theme.color(tint_) : theme.primary(theme.isDark() ? 0.22 : 0.1);
    if (isDown()) fill = fill.darker(115);
    p.fillPath(RoundedShape::capsule(track), fill);
    if (!on) {
        p.setPen(QPen(theme.primary(0.08), 0.5));
        p.drawPath(RoundedShape::capsule(track.adjusted(0.25, 0.25, -0.25, -0.25)));
    }
    // The knob is 13 across, inset by 1: at the left edge when off, ending 1 short of the right
    // edge when on.
    const qreal d = kHeight - 2;
    const QRectF knob(on ? track.right() - 1 - d : track.left() + 1, track.top() + 1, d, d);
    p.setPen(Qt::NoPen);
    // A soft shadow half a pixel below the knob.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(knob.translated(0, 0.5));
    p.setBrush(QColor(0xFA, 0xFA, 0xFA));
    p.drawEllipse(knob);
    if (hasFocus()) {
        p.setPen(QPen(theme.color(PaletteColor::glow, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(RoundedShape::capsule(track.adjusted(-1, -1, 1, 1)));
    }
}
