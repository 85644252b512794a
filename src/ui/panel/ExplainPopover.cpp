#include "ui/panel/ExplainPopover.h"

#include "ui/panel/PanelExplain.h"
#include "ui/panel/Theme.h"

#include <algorithm>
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
    // Light or dark like whatever opened it.
    Theme::apply(this, parent ? Theme::of(parent).scheme() : Theme::systemScheme());
    setAutoFillBackground(true);
}

QPoint ExplainPopover::placement(const QRect& a, const QSize& s, Qt::Edge edge,
                                 const QRect& screen) {
    QPoint p;
    switch (edge) {
    case Qt::RightEdge:
        p = {a.right() + 1 + kGap, a.center().y() - s.height() / 2};
        break;
    case Qt::LeftEdge:
        p = {a.left() - kGap - s.width(), a.center().y() - s.height() / 2};
        break;
    case Qt::BottomEdge:
        p = {a.center().x() - s.width() / 2, a.bottom() + 1 + kGap};
        break;
    case Qt::TopEdge:
        p = {a.center().x() - s.width() / 2, a.top() - kGap - s.height()};
        break;
    }
    if (screen.isValid()) {
        p.setX(std::clamp(p.x(), screen.left(),
                          std::max(screen.left(), screen.right() + 1 - s.width())));
        p.setY(std::clamp(p.y(), screen.top(),
                          std::max(screen.top(), screen.bottom() + 1 - s.height())));
    }
    return p;
}

void ExplainPopover::showBeside(const QWidget* anchor, Qt::Edge edge) {
    adjustSize();
    QRect screen;
    QRect global;
    if (anchor) {
        global = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        if (const QScreen* s = anchor->screen()) screen = s->availableGeometry();
    }
    move(placement(global, size(), edge, screen));
    show();
}

void ExplainPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme theme = Theme::of(this);
    p.fillRect(rect(), theme.windowBackground());
    p.setPen(theme.primary(0.15));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
