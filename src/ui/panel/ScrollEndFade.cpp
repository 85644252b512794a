/*
 * Lays a gradient strip, clear at the top and solid at the bottom, over the last 20 pixels of a
 * scroll area's viewport. It is repositioned whenever the vertical scroll bar's value or range
 * changes and whenever the viewport is resized or moved. The strip is shown only while the bar is
 * short of its maximum, and mouse events pass through it.
 */
#include "ui/panel/ScrollEndFade.h"

#include "ui/panel/Theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

ScrollEndFade* ScrollEndFade::attach(QScrollArea* area, Ground ground) {
    return area ? new ScrollEndFade(area, std::move(ground)) : nullptr;
}

ScrollEndFade::ScrollEndFade(QScrollArea* area, Ground ground)
    : QWidget(area), area_(area), ground_(std::move(ground)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ScrollEndFade::place);
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollEndFade::place);
    area->viewport()->installEventFilter(this);
    place();
}

bool ScrollEndFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

void ScrollEndFade::place() {
    const QScrollBar* bar = area_->verticalScrollBar();
    const QRect view = area_->viewport()->geometry();
    // The viewport's geometry is in the scroll area's coordinates, which is also this widget's
    // parent; bottom() + 1 is the viewport's lower edge.
    setGeometry(view.left(), view.bottom() + 1 - height, view.width(), height);
    setVisible(bar->value() < bar->maximum());
    // The viewport is a sibling, so raising keeps the strip painted above it after each move.
    raise();
}

void ScrollEndFade::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ground = ground_ ? ground_(Theme::of(this)) : Theme::of(this).windowBackground();
    QColor clear = ground;
    clear.setAlphaF(0);
    QLinearGradient fade(0, 0, 0, height);
    fade.setColorAt(0, clear);
    fade.setColorAt(1, ground);
    p.fillRect(rect(), fade);
}
