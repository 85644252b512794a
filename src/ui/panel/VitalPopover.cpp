#include "ui/panel/VitalPopover.h"

#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/window/model/WindowPlacement.h"

#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 6;    // between the anchor and the popover
constexpr int kBorder = 1; // the popover's hairline, drawn inside its edge

} // namespace

VitalPopover::VitalPopover(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(content_);
    OverlayScrollBar::attach(scroll_);
    layout->addWidget(scroll_);
    // A view that grows while open (its lists filled in) makes the popover grow with it.
    content_->installEventFilter(this);
}

void VitalPopover::popUp(QWidget* anchor) {
    anchor_ = anchor;
    // Light or dark like its control, and like the panel at a switch while it is open.
    SchemeFollower::shared().follow(this, anchor);
    fit();
    show();
}

QSize VitalPopover::wantedSize() const {
    if (QLayout* layout = content_->layout()) layout->activate();
    // A view of fixed width may hint at a wider one: its height is the one at the width it has.
    QSize hint =
        content_->sizeHint().expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
    if (content_->hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), content_->heightForWidth(hint.width())));
    return hint + QSize(2 * kBorder, 2 * kBorder);
}

void VitalPopover::fit() {
    const QSize wanted = wantedSize();
    QRect at(pos(), wanted);
    if (anchor_) {
        WindowPlacement::PopoverRequest request;
        request.anchor = QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
        request.size = wanted;
        request.edge = Qt::TopEdge;
        request.gap = kGap;
        for (const QScreen* screen : QGuiApplication::screens())
            request.screens.push_back(screen->availableGeometry());
        at = WindowPlacement::popover(request);
    }
    setFixedSize(at.size());
    move(at.topLeft());
}

bool VitalPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest && isVisible()) {
        // Only ever larger: a popover that shrank under the pointer while it drags over the
        // chart would move the chart away from it.
        const QSize wanted = wantedSize();
        if (wanted.height() > height() || wanted.width() > width()) fit();
    }
    return QWidget::eventFilter(watched, event);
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
