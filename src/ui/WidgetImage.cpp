#include "ui/WidgetImage.h"

#include <cmath>
#include <QCoreApplication>
#include <QLayout>
#include <QWidget>

namespace WidgetImage {

QImage render(QWidget* widget, qreal scale) {
    if (!widget) return {};
    widget->ensurePolished();
    settle(widget);
    if (QLayout* layout = widget->layout()) layout->activate();
    if (widget->size().isEmpty() || !widget->testAttribute(Qt::WA_Resized)) widget->adjustSize();
    if (QLayout* layout = widget->layout()) layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    const QSize size = widget->size();
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

void settle(QWidget* widget) {
    if (!widget) return;
    // Every cached size, nested layouts included: a layout only forgets its nested layouts'
    // sizes when it is activated.
    const QList<QLayout*> layouts = widget->findChildren<QLayout*>();
    for (QLayout* layout : layouts)
        layout->invalidate();
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->updateGeometry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* layout = widget->layout()) layout->activate();
    // Scroll areas show or hide their bars in a queued call once a range changes; without it
    // a picture can keep a bar that the settled layout no longer needs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* layout = widget->layout()) layout->activate();
}

} // namespace WidgetImage
