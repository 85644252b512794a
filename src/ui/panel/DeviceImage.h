#pragma once
// Images made for the device they are drawn on: sized in device pixels and placed on whole
// device pixels, so that drawing them is a plain copy (no resampling, sharp edges).

#include <QImage>
#include <QRectF>

class QPainter;

namespace DeviceImage {

// Device pixels per logical point of the painter (at least 1).
qreal scale(const QPainter& painter);
// The device pixel size for a logical size.
QSize pixels(const QSizeF& size, qreal scale);
// Draws `image` (whose device pixel ratio is set) with its top left on the device pixel
// nearest to the centre-aligned position of `image` in `target`.
void drawCentred(QPainter& painter, const QRectF& target, const QImage& image);

} // namespace DeviceImage
