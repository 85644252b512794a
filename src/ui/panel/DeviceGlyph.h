#pragma once
// A small picture of this computer by its kind: symbols for laptops, all-in-one displays,
// studios and towers (the last two over a faint filled copy of themselves), and the hand-drawn
// shape for the small desktop.

#include "ui/panel/model/ThisMac.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace DeviceGlyph {

struct Layers {
    QString back; // drawn at opacity 0.3 behind the front; empty for none
    QString front;
    qreal factor = 1; // the symbols' text size, in multiples of the glyph's size
};

// The symbols of a kind; empty for the small desktop, which is drawn by hand.
Layers layers(DeviceKind kind);

// The frame the picture takes at `size`, centred on `center`.
QRectF frame(DeviceKind kind, const QPointF& center, qreal size);

void paint(QPainter& painter, DeviceKind kind, const QPointF& center, qreal size,
           const QColor& color);

} // namespace DeviceGlyph
