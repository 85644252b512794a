#include "ui/panel/OverlayScrollBar.h"

#include <algorithm>
#include <QAbstractScrollArea>
#include <QEvent>

OverlayScrollBar* OverlayScrollBar::attach(QAbstractScrollArea* area, QWidget* margin) {
    return area ? new OverlayScrollBar(area, margin) : nullptr;
}

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea* area, QWidget* margin)
    : QScrollBar(Qt::Vertical, margin ? margin : area), area_(area), margin_(margin) {
    setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 7px; background: transparent; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 115); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The area's own bar still carries the range and the position; this one mirrors it.
    QScrollBar* inner = area->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        setRange(min, max);
        setPageStep(inner->pageStep());
        setSingleStep(inner->singleStep());
        setVisible(max > min);
        raise();
    });
    connect(inner, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(this, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    setRange(inner->minimum(), inner->maximum());
    setVisible(inner->maximum() > inner->minimum());
    area->installEventFilter(this);
    place();
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                             event->type() == QEvent::Move))
        place();
    return QScrollBar::eventFilter(watched, event);
}

void OverlayScrollBar::place() {
    // Until the area sits inside the margin's widget (it may not be laid out yet), there is no
    // place there to map to; its move or resize brings the bar along later.
    if (margin_ && !margin_->isAncestorOf(area_)) return;
    if (margin_) {
        const QPoint at = area_->mapTo(margin_, QPoint(area_->width(), 0));
        const int room = std::max(0, margin_->width() - at.x());
        setGeometry(at.x() + std::max(0, (room - width) / 2), at.y(), width, area_->height());
    } else {
        setGeometry(area_->width() - width, 0, width, area_->height());
    }
    raise();
}
