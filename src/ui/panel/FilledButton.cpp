/*
 * Colour arithmetic behind the filled-button checks. over composites one colour onto another, and
 * labelOn and legibleOn pick or nudge a label until it reaches the minimum contrast. backdropOf
 * reads what lies under a control by rendering one pixel of each widget between it and its window.
 * legibleOn and contrast both measure against the fill composited over the backdrop, so they agree
 * on what is seen.
 */
#include "ui/panel/FilledButton.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <vector>

QColor FilledButton::labelOn(const QColor& fill) {
    const QColor white(Qt::white);
    const QColor deep = Theme(Scheme::light).color(PaletteColor::textWarm);
    // Ties go to white.
    return Theme::contrast(white, fill) >= Theme::contrast(deep, fill) ? white : deep;
}

QColor FilledButton::pressedFill(const Face& face) {
    // darker(115) and lighter(115) move the fill by a factor of 1.15, away from whichever way the
    // label leans.
    const bool lightLabel = face.label.lightnessF() >= face.fill.lightnessF();
    return lightLabel ? face.fill.darker(115) : face.fill.lighter(115);
}

QColor FilledButton::over(const QColor& top, const QColor& bottom) {
    const QColor t = top.toRgb(), b = bottom.toRgb();
    // Source-over: the bottom counts in proportion to its own alpha times what the top lets
    // through. A top at alpha 0.5 over an opaque bottom gives ba = 0.5 and alpha = 1, so each
    // channel is the average of the two.
    const double ta = t.alphaF(), ba = b.alphaF() * (1 - ta);
    const double alpha = ta + ba;
    // Two fully transparent colours give transparent black, which also avoids dividing by zero
    // below.
    if (alpha <= 0) return QColor::fromRgbF(0, 0, 0, 0);
    const auto channel = [&](double tc, double bc) { return float((tc * ta + bc * ba) / alpha); };
    return QColor::fromRgbF(channel(t.redF(), b.redF()), channel(t.greenF(), b.greenF()),
                            channel(t.blueF(), b.blueF()), float(alpha));
}

QColor FilledButton::legibleOn(const QColor& label, const QColor& fill, const QColor& backdrop) {
    const QColor plate = over(fill, backdrop);
    if (Theme::contrast(label, plate) >= minimumContrast) return label;
    // A label lighter than its plate grows lighter, a darker one darker, a step at a time.
    const QColor end = Theme::contrast(Qt::white, plate) >= Theme::contrast(Qt::black, plate)
                           ? QColor(Qt::white)
                           : QColor(Qt::black);
    // Each step blends a further 5% of that end over the label, and the first blend that reaches
    // minimumContrast is returned. At step 20 the blend is the end itself, which is also what
    // comes back if no step passes.
    for (int step = 1; step <= 20; ++step) {
        QColor moved = end;
        moved.setAlphaF(float(step / 20.0));
        moved = over(moved, label);
        if (Theme::contrast(moved, plate) >= minimumContrast) return moved;
    }
    return end;
}

double FilledButton::contrast(const Face& face, const QColor& backdrop) {
    // A see-through label is measured as it shows, over its plate.
    const QColor plate = over(face.fill, backdrop);
    // The label is composited over the plate as well, so a translucent label is measured as it
    // shows.
    return Theme::contrast(over(face.label, plate), plate);
}

QColor FilledButton::backdropOf(const QWidget* control) {
    const QColor window = Theme::of(control).windowBackground();
    std::vector<QWidget*> chain; // the window first
    // The walk stops at the first widget that is a window, so widgets of an enclosing window are
    // never read.
    for (QWidget* w = control->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.insert(chain.begin(), w);
    if (chain.empty()) return window;
    // Each widget alone, without its children, one pixel of it: the layers are laid one over
    // another as the screen lays them.
    QImage shown(1, 1, QImage::Format_ARGB32);
    shown.fill(window);
    const QPoint centre = control->rect().center();
    for (QWidget* w : chain) {
        QImage layer(1, 1, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        const QPoint at = control->mapTo(w, centre);
        w->render(&layer, QPoint(), QRegion(at.x(), at.y(), 1, 1),
                  w == chain.front() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        // Each layer is composited over the pixel built so far, in the order the screen stacks
        // them.
        shown.setPixelColor(0, 0, over(layer.pixelColor(0, 0), shown.pixelColor(0, 0)));
    }
    return shown.pixelColor(0, 0);
}
