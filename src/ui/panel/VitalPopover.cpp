#include "ui/panel/VitalPopover.h"

#include "ui/panel/Theme.h"

#include <algorithm>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 6; // between the anchor and the popover

} // namespace

VitalPopover::VitalPopover(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content_);
}

void VitalPopover::popUp(QWidget* anchor) {
    if (anchor) Theme::apply(this, Theme::of(anchor).scheme());
    adjustSize();
    if (anchor) {
        const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
        const QPoint bottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        QPoint at(top.x() - width() / 2, top.y() - kGap - height());
        if (const QScreen* screen = anchor->screen()) {
            const QRect room = screen->availableGeometry();
            if (at.y() < room.top()) at.setY(bottom.y() + kGap);
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        }
        move(at);
    }
    show();
}

void VitalPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme theme = Theme::of(this);
    p.fillRect(rect(), theme.windowBackground());
    p.setPen(theme.primary(0.15));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void VitalPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit closed();
    deleteLater();
}

void VitalPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}
