#include "ui/panel/FilledButton.h"

namespace {

QColor mix(const QColor& top, const QColor& bottom, double a) {
    const auto over = [a](double t, double b) { return float(t * a + b * (1 - a)); };
    return QColor::fromRgbF(over(top.redF(), bottom.redF()), over(top.greenF(), bottom.greenF()),
                            over(top.blueF(), bottom.blueF()));
}

} // namespace

QColor FilledButton::labelOn(const QColor& fill) {
    const QColor white(Qt::white);
    const QColor deep = Theme(Scheme::light).color(PaletteColor::textWarm);
    return Theme::contrast(white, fill) >= Theme::contrast(deep, fill) ? white : deep;
}

QColor FilledButton::shownPlate(const QColor& fill, Scheme scheme) {
    const QColor rgb = fill.toRgb();
    return mix(rgb, Theme(scheme).windowBackground(), rgb.alphaF());
}

QColor FilledButton::legibleOn(const QColor& label, const QColor& fill, Scheme scheme) {
    const QColor plate = shownPlate(fill, scheme);
    if (Theme::contrast(label, plate) >= minimumContrast) return label;
    // A label lighter than its plate grows lighter, a darker one darker, a step at a time.
    const QColor end = Theme::contrast(Qt::white, plate) >= Theme::contrast(Qt::black, plate)
                           ? QColor(Qt::white)
                           : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor moved = mix(end, label.toRgb(), step / 20.0);
        if (Theme::contrast(moved, plate) >= minimumContrast) return moved;
    }
    return end;
}

double FilledButton::contrast(const Face& face, Scheme scheme) {
    return Theme::contrast(face.label, shownPlate(face.fill, scheme));
}
