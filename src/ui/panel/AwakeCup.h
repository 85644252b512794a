#pragma once
// The badge that says "kept awake": the cup in the glow colour on a dark round chip.

#include <QRectF>
#include <QString>

class QPainter;
class Theme;

namespace AwakeCup {

// Draws the badge in the square `frame`; the badge is always drawn in the dark scheme.
void paint(QPainter& painter, const QRectF& frame, const Theme& theme);
inline QString accessibilityLabel() {
    return QStringLiteral("Kept awake");
}

} // namespace AwakeCup
