#pragma once
// The symbols the views name ("cup.and.saucer.fill", "terminal", ...) and the glyphs that draw
// them: our own one-colour SVG drawings, compiled into the program and tinted at drawing time
// (only their shape counts, like template images). A name without a glyph draws nothing and is
// logged once.

#include <map>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace SymbolIcon {

// Symbol name to its glyph's resource path.
const std::map<QString, QString>& table();
bool has(const QString& name);

// The side of the square a symbol takes when it stands in text of `pointSize`.
qreal side(qreal pointSize);
// The square of a symbol at `pointSize`, centred on `center`.
QRectF box(const QPointF& center, qreal pointSize);

// Draws the symbol filling `box` (its aspect kept), in `color`.
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);
// The symbol as an image of `side` logical pixels at `scale` device pixels each; a null image
// for a name without a glyph.
QImage image(const QString& name, qreal side, const QColor& color, qreal scale = 1);

} // namespace SymbolIcon
