#include "ui/WidgetImage.h"

#include <cmath>
#include <QLayout>
#include <QWidget>

namespace WidgetImage {

QImage render(QWidget* widget, qreal scale) {
    if (!widget) return {};
    widget->ensurePolished();
    if (QLayout* layout = widget->layout()) layout->activate();
    if (widget->size().isEmpty() || !widget->testAttribute(Qt::WA_Resized)) widget->adjustSize();
    if (QLayout* layout = widget->layout()) layout->activate();
    const QSize size = widget->size();
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

} // namespace WidgetImage
