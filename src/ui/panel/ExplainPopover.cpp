#include "ui/panel/ExplainPopover.h"

#include "ui/panel/PanelExplain.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/window/model/WindowPlacement.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 6;
} // namespace

ExplainPopover::ExplainPopover(PanelExplain* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_);
    // Light or dark like whatever opened it, and like it at a switch while it is open.
    SchemeFollower::shared().follow(this, parent);
    setAutoFillBackground(true);
}

void ExplainPopover::showBeside(const QWidget* anchor, Qt::Edge edge) {
    adjustSize();
    QRect at(pos(), size());
    if (anchor) {
        WindowPlacement::PopoverRequest request;
        request.anchor = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        request.size = size();
        request.edge = edge;
        request.gap = kGap;
        for (const QScreen* screen : QGuiApplication::screens())
            request.screens.push_back(screen->availableGeometry());
        at = WindowPlacement::popover(request);
    }
    // Its content keeps its own size; a screen too small for it shows what fits.
    move(at.topLeft());
    show();
}

void ExplainPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme theme = Theme::of(this);
    p.fillRect(rect(), theme.windowBackground());
    p.setPen(theme.primary(0.15));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
