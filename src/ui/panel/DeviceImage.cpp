/*
 * Helpers that size an image in device pixels from the painter's scale. The image is then drawn
 * centred, with its top left snapped to a whole device pixel when the transform keeps the axes
 * aligned.
 */
#include "ui/panel/DeviceImage.h"

#include <cmath>
#include <QPainter>

namespace DeviceImage {

qreal scale(const QPainter& painter) {
    const QTransform& t = painter.deviceTransform();
    // The length of the transform's x row is the scale along x, even under rotation: a plain 2x
    // transform gives 2. Scales below 1 are raised to 1.
    return std::max<qreal>(1, std::hypot(t.m11(), t.m12()));
}

QSize pixels(const QSizeF& size, qreal scale) {
    // The small epsilon stops float noise from adding a pixel. For example, 10.5 points at scale 2
    // give 21, not 22 from 21.0000001.
    return {std::max(1, int(std::ceil(size.width() * scale - 1e-6))),
            std::max(1, int(std::ceil(size.height() * scale - 1e-6)))};
}

void drawCentred(QPainter& painter, const QRectF& target, const QImage& image) {
    if (image.isNull()) return;
    const QSizeF logical = image.deviceIndependentSize();
    const QPointF topLeft = target.center() - QPointF(logical.width(), logical.height()) / 2;
    const QTransform& t = painter.deviceTransform();
    // Snapping needs axis-aligned device pixels. Under rotation or a projective transform, the
    // image is drawn at its unsnapped logical rectangle instead.
    if (t.isAffine() && !t.isRotating()) {
        // Whole device pixels, then back to the painter's own coordinates.
        const QPointF device = t.map(topLeft);
        const QPointF snapped(std::round(device.x()), std::round(device.y()));
        painter.drawImage(t.inverted().map(snapped), image);
    } else {
        painter.drawImage(QRectF(topLeft, logical), image);
    }
}

} // namespace DeviceImage
