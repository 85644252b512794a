#include "ui/panel/PanelRing.h"

#include "ui/panel/AwakeCup.h"
#include "ui/panel/DeviceGlyph.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <algorithm>
#include <cmath>
#include <QPainter>

namespace {

// The chip's frame relative to the ring's square: at least 0.3 d on each side, moved 0.08 d
// up and to the left.
QRectF chipFrame(qreal d) {
    const qreal symbol = SymbolIcon::side(0.17 * d);
    const qreal side = std::max(symbol + 2 * 0.05 * d, 0.3 * d);
    return QRectF(-0.08 * d, -0.08 * d, side, side);
}

// The cup's square relative to the ring's square, on the device's bottom-right corner.
QRectF cupFrame(qreal d, const PanelRingModel& m) {
    const QRectF device = DeviceGlyph::frame(m.device, QPointF(d / 2, d / 2), 0.34 * d);
    const qreal s = 0.26 * d;
    const QPointF corner = device.bottomRight() + QPointF(0.09 * d, 0.07 * d);
    return QRectF(corner - QPointF(s, s), QSizeF(s, s));
}

} // namespace

PanelRing::PanelRing(qreal diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(model_.accessibilityLabel);
    // The cup is painted with the ring; this empty child over it gives it its own name for
    // assistive tools.
    cup_ = new QWidget(this);
    cup_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cup_->setAttribute(Qt::WA_NoSystemBackground);
    cup_->setAccessibleName(AwakeCup::accessibilityLabel());
    placeCup();
}

void PanelRing::setModel(const PanelRingModel& model) {
    if (model == model_) return;
    model_ = model;
    setAccessibleName(model_.accessibilityLabel);
    placeCup();
    update();
}

void PanelRing::placeCup() {
    cup_->setGeometry(cupFrame(diameter_, model_).translated(ringOrigin()).toAlignedRect());
    cup_->setVisible(model_.cup);
}

QPointF PanelRing::ringOrigin() const {
    const qreal overhang = std::ceil(-chipFrame(diameter_).left());
    return {overhang, overhang};
}

QSize PanelRing::sizeHint() const {
    const QPointF o = ringOrigin();
    return {int(std::ceil(o.x() + diameter_)), int(std::ceil(o.y() + diameter_))};
}

void PanelRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, ringOrigin(), diameter_, model_, Theme::of(this));
}

void PanelRing::paint(QPainter& p, const QPointF& origin, qreal d, const PanelRingModel& m,
                      const Theme& theme) {
    const qreal w = 0.1 * d;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(origin);
    const QRectF circle(w / 2, w / 2, d - w, d - w);

    // The track and the level arc, starting at the top and running clockwise.
    p.setPen(QPen(theme.primary(0.15), w));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    const double fraction = std::clamp(m.fraction, 0.0, 1.0);
    if (fraction > 0) {
        p.setPen(QPen(theme.color(m.arcColor), w, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }

    // The device, and the cup on its bottom-right corner while held awake.
    const QPointF centre(d / 2, d / 2);
    const qreal glyph = 0.34 * d;
    DeviceGlyph::paint(p, m.device, centre, glyph, theme.primary());
    if (m.cup) AwakeCup::paint(p, cupFrame(d, m), theme);

    // The chip.
    const QRectF chip = chipFrame(d);
    const QPainterPath capsule = RoundedShape::capsule(chip);
    const Theme badge = theme.onBadgeChip(p, capsule);
    SymbolIcon::paint(p, SymbolIcon::box(chip.center(), 0.17 * d), m.chipSymbol,
                      badge.color(m.chipColor));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3f), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(RoundedShape::capsule(chip.adjusted(0.4, 0.4, -0.4, -0.4)));
    p.restore();
}
