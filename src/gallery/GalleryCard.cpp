#include "gallery/GalleryCard.h"

#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

GalleryCard::GalleryCard(std::unique_ptr<QWidget> content, bool background,
                         std::optional<QSize> fixedSize)
    : content_(content.release()), background_(background) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    if (fixedSize) content_->setFixedSize(*fixedSize);
    layout->addWidget(content_);
    // Nothing of the card itself is painted by Qt; picture() draws it all.
    setAttribute(Qt::WA_TranslucentBackground);
}

namespace {

QImage transparentImage(QSizeF points, qreal scale) {
    QImage image(int(points.width() * scale), int(points.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

QPainterPath roundedBox(const QRectF& box) {
    QPainterPath path;
    path.addRoundedRect(box, GalleryCard::radius, GalleryCard::radius);
    return path;
}

} // namespace

QImage GalleryCard::picture(qreal scale) const {
    QImage image = transparentImage(size(), scale);
    if (image.isNull()) return image;
    const Theme theme = Theme::of(this);
    const QRectF box(content_->geometry());

    // The view alone, then everything outside the rounded box taken away, edges smoothed.
    QImage inner = transparentImage(box.size(), scale);
    if (inner.isNull()) return {};
    content_->render(&inner, QPoint(), QRegion(), QWidget::DrawChildren);
    {
        QPainter mask(&inner);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.fillPath(roundedBox(QRectF(QPointF(0, 0), box.size())), Qt::black);
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (background_) p.fillPath(roundedBox(box), theme.windowBackground());
    p.drawImage(box.topLeft(), inner);
    // The border lies inside the edge: its 1-point line is centred half a point in.
    p.setPen(QPen(theme.primary(0.12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    p.end();
    return image;
}
