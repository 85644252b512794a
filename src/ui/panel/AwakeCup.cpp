/*
 * Paints the kept-awake badge in three layers: a round chip laid down through the theme's
 * badge-chip call, then the cup symbol in the chip theme's glow colour, then a faint white rim.
 * The painter state is saved and restored around all of it.
 */
#include "ui/panel/AwakeCup.h"

#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <QPainter>

namespace AwakeCup {

void paint(QPainter& painter, const QRectF& frame, const Theme& theme) {
    const qreal s = std::min(frame.width(), frame.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath chip = RoundedShape::circle(frame);
    // The cup takes its colour from the theme that onBadgeChip returns, not from the caller's
    // theme.
    const Theme badge = theme.onBadgeChip(painter, chip);
    SymbolIcon::paint(painter, SymbolIcon::box(frame.center(), 0.52 * s),
                      QStringLiteral("cup.and.saucer.fill"), badge.color(PaletteColor::glow));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 0.8));
    painter.setBrush(Qt::NoBrush);
    // The rim is inset by 0.4, half its 0.8 pen width, so the stroke lies wholly inside the frame.
    painter.drawPath(RoundedShape::circle(frame.adjusted(0.4, 0.4, -0.4, -0.4)));
    painter.restore();
}

} // namespace AwakeCup
