/*
 * Implements the card as a layout holding its content plus a separate border widget kept on top.
 * paintEvent fills the plate behind the content, and the CardBorder child strokes the hairline
 * over it, sized to the card's rect on each resize and raised again whenever another child is
 * added. The static painters let other widgets draw the same plate and border, and plateOverWindow
 * gives the plate's opaque equivalent.
 */
#include "ui/panel/PanelCard.h"

#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <algorithm>
#include <QChildEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Opacities of the scheme's primary colour for the plate and the border.
constexpr qreal kFill = 0.05;
constexpr qreal kStroke = 0.06;
constexpr qreal kLine = 1;

// The border lies over the content, so it is a sibling of the content kept on top, which lets
// every click through.
class CardBorder : public QWidget {
public:
    explicit CardBorder(PanelCard* card) : QWidget(card), card_(card) {
        // Clicks pass through the border to the content under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PanelCard::paintBorder(p, rect(), card_->radius(), Theme::of(this));
    }

private:
    PanelCard* card_;
};

} // namespace

PanelCard::PanelCard(QWidget* content, qreal radius, QWidget* parent)
    : QWidget(parent), content_(content), radius_(radius) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
    // border_ is still null while the border is being constructed, so childEvent skips its own
    // addition; raise then puts it above the content.
    border_ = new CardBorder(this);
    border_->raise();
}

QColor PanelCard::plateOverWindow(const Theme& theme) {
    const QColor top = theme.primary();
    const QColor bottom = theme.windowBackground();
    // The alpha blend done by hand: a white primary (1.0) over a black background (0.0) gives 0.05
    // per channel.
    const auto mix = [](float a, float b) { return float(a * kFill + b * (1 - kFill)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

void PanelCard::paintPlate(QPainter& painter, const QRectF& rect, qreal radius,
                           const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(RoundedShape::continuous(rect, radius), theme.primary(kFill));
    painter.restore();
}

void PanelCard::paintBorder(QPainter& painter, const QRectF& rect, qreal radius,
                            const Theme& theme) {
    // A 1-point line centred half a point inside lies wholly within rect; nothing is drawn when
    // the rect is too small for that.
    const qreal inset = kLine / 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    if (inner.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(theme.primary(kStroke), kLine, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same inset so the curve stays concentric with the plate's, clamped
    // at 0 for radii under half a point.
    painter.drawPath(RoundedShape::continuous(inner, std::max<qreal>(0, radius - inset)));
    painter.restore();
}

void PanelCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPlate(p, rect(), radius_, Theme::of(this));
}

void PanelCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The border covers the card's whole rect after every resize.
    border_->setGeometry(rect());
}

void PanelCard::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Whatever is added later stays under the border.
    if (event->added() && border_ && event->child() != border_) border_->raise();
}
