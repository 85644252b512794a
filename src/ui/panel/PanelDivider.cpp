#include "ui/panel/PanelDivider.h"

#include "ui/panel/Theme.h"

#include <QPainter>

namespace {
// The standard separator: one point of the primary colour at low opacity.
constexpr qreal kOpacity = 0.1;
} // namespace

PanelDivider::PanelDivider(qreal inset, QWidget* parent) : QWidget(parent), inset_(inset) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

QSize PanelDivider::sizeHint() const {
    return {int(inset_) + 1, 1};
}

void PanelDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(inset_, 0, std::max<qreal>(0, width() - inset_), 1),
               Theme::of(this).primary(kOpacity));
}
