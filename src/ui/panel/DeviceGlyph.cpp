/*
 * Maps each device kind to the symbols and size factor that picture it, and paints them centred.
 * The mini is the exception: it goes through MacMiniShape with that shape's own width. frame and
 * paint both start from the same box, so the reported frame matches what is drawn.
 */
#include "ui/panel/DeviceGlyph.h"

#include "ui/panel/MacMiniShape.h"
#include "ui/panel/SymbolIcon.h"

#include <QPainter>

namespace DeviceGlyph {

Layers layers(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::laptop:
        return {{}, QStringLiteral("laptopcomputer"), 1.0};
    case DeviceKind::studio:
        return {QStringLiteral("macstudio.fill"), QStringLiteral("macstudio"), 1.2};
    case DeviceKind::tower:
        return {QStringLiteral("macpro.gen3.fill"), QStringLiteral("macpro.gen3"), 1.12};
    case DeviceKind::display:
        return {{}, QStringLiteral("desktopcomputer"), 0.95};
    case DeviceKind::mini:
        return {};
    }
    // Reached only for a value outside the listed kinds; it gives the same empty layers as the
    // mini.
    return {};
}

QRectF frame(DeviceKind kind, const QPointF& center, qreal size) {
    if (kind == DeviceKind::mini) {
        const qreal w = MacMiniShape::geometry(size).width;
        // The mini's frame is the shape's width by the full size, centred. For size 20 and width
        // 30, the top left lies 15 left of and 10 above the centre.
        return QRectF(center - QPointF(w, size) / 2, QSizeF(w, size));
    }
    return SymbolIcon::box(center, size * layers(kind).factor);
}

void paint(QPainter& painter, DeviceKind kind, const QPointF& center, qreal size,
           const QColor& color) {
    const QRectF box = frame(kind, center, size);
    if (kind == DeviceKind::mini) {
        // MacMiniShape is placed by its top left corner, taken from the same frame.
        MacMiniShape::paint(painter, box.topLeft(), size, color);
        return;
    }
    const Layers l = layers(kind);
    if (!l.back.isEmpty()) {
        QColor faint = color;
        // The back layer's alpha is scaled rather than replaced, so a colour at alpha 0.5 gives
        // 0.15.
        faint.setAlphaF(float(color.alphaF() * 0.3));
        SymbolIcon::paint(painter, box, l.back, faint);
    }
    SymbolIcon::paint(painter, box, l.front, color);
}

} // namespace DeviceGlyph
