/*
 * Displays one named symbol at a fixed point size, centred in the widget and tinted with a palette
 * colour or the default text colour. Each setter repaints only when its value actually changes.
 */
#include "ui/panel/SymbolView.h"

#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <cmath>
#include <QPainter>

SymbolView::SymbolView(const QString& name, qreal pointSize, QWidget* parent)
    : QWidget(parent), name_(name), pointSize_(pointSize) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& name) {
    if (name == name_) return;
    name_ = name;
    update();
}

void SymbolView::setColor(std::optional<PaletteColor> color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize SymbolView::sizeHint() const {
    // Rounded up so the glyph is never cut off. Example: 13 points gives 14.95 and a 15 by 15
    // hint.
    const int s = int(std::ceil(SymbolIcon::side(pointSize_)));
    return {s, s};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The box is always the point size's square at the widget's centre, so a larger widget only
    // adds empty space around the symbol.
    SymbolIcon::paint(p, SymbolIcon::box(QRectF(rect()).center(), pointSize_), name_,
                      Theme::of(this).ink(color_));
}
