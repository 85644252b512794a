/*
 * Draws eight spokes around the centre. While the spinner is shown, the darkest spoke moves one
 * place clockwise every 100 ms, a full turn every 800 ms. The timer starts in showEvent and stops
 * in hideEvent, so a hidden spinner does no work.
 */
#include "ui/panel/PanelSpinner.h"

#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>
#include <QTimer>

namespace {
constexpr int kSpokes = 8;
constexpr int kStepMs = 100;
} // namespace

PanelSpinner::PanelSpinner(qreal side, QWidget* parent)
    : QWidget(parent), side_(side), timer_(new QTimer(this)) {
    timer_->setInterval(kStepMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PanelSpinner::sizeHint() const {
    const int s = int(std::ceil(side_));
    return {s, s};
}

void PanelSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void PanelSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void PanelSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const qreal outer = side_ / 2;
    const qreal inner = outer * 0.45;
    const Theme theme = Theme::of(this);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the darkest; the ones behind it fade out.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor ink = theme.primary(0.7 - 0.5 * age / (kSpokes - 1));
        p.setPen(QPen(ink, side_ * 0.11, Qt::SolidLine, Qt::RoundCap));
        const qreal a = 2 * M_PI * i / kSpokes - M_PI / 2;
        const QPointF d(std::cos(a), std::sin(a));
        p.drawLine(c + d * inner, c + d * (outer - side_ * 0.06));
    }
}
