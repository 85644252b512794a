/*
 * Draws the program's mark, or a given image, scaled into a fixed square. With no image it keeps
 * its size but paints nothing.
 */
#include "ui/onboarding/BrandMark.h"

#include "ui/onboarding/model/BrandMarkData.h"

#include <QPainter>

BrandMark::BrandMark(qreal size, QWidget* parent)
    : BrandMark(size, BrandMarkData::image(), parent) {}

BrandMark::BrandMark(qreal size, std::optional<QImage> image, QWidget* parent)
    : QWidget(parent), image_(std::move(image)) {
    // Rounded to whole pixels, so 47.6 gives a 48 by 48 widget.
    const int side = int(std::lround(size));
    setFixedSize(side, side);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrandMark::paintEvent(QPaintEvent*) {
    if (!image_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), *image_);
}
