/*
 * Paints a centred row of capsule dots, one of which can be wide in the glow colour while the rest
 * are faint. `setDots` stores the count, the optional wide index and the accessible label;
 * `dotRects` lays the row out from fixed dot, wide and gap sizes; and painting fills those
 * rectangles.
 */
#include "ui/onboarding/StepDots.h"

#include "ui/panel/RoundedShape.h"
#include "ui/panel/Theme.h"

#include <QPainter>

namespace {
constexpr qreal kDot = 7;
constexpr qreal kWide = 18;
constexpr qreal kGap = 7;
} // namespace

StepDots::StepDots(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void StepDots::setDots(int count, std::optional<int> wide, const QString& label) {
    // A negative count is treated as none.
    count_ = std::max(count, 0);
    wide_ = wide;
    setAccessibleName(label);
    // The count changes the width in the hint, so the geometry is renewed too.
    updateGeometry();
    update();
}

std::vector<QRectF> StepDots::dotRects() const {
    std::vector<QRectF> rects;
    qreal total = 0;
    for (int i = 0; i < count_; ++i)
        total += (wide_ == i ? kWide : kDot) + (i ? kGap : 0);
    // Centres the row: in a 500-wide view those 74 points start at x = 213.
    qreal x = (width() - total) / 2;
    const qreal y = (height() - kDot) / 2;
    for (int i = 0; i < count_; ++i) {
        // A `wide` index outside the row makes no dot wide.
        const qreal w = wide_ == i ? kWide : kDot;
        rects.emplace_back(x, y, w, kDot);
        x += w + kGap;
    }
    return rects;
}

QSize StepDots::sizeHint() const {
    // For five dots this asks for 5 × 14 + 18 = 88 by 7.
    return {int(count_ * (kDot + kGap) + kWide), int(kDot)};
}

void StepDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const auto rects = dotRects();
    for (int i = 0; i < int(rects.size()); ++i)
        p.fillPath(RoundedShape::capsule(rects[size_t(i)]),
                   wide_ == i ? theme.color(PaletteColor::glow) : theme.primary(0.18));
}
