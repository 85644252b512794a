/*
 * Holds a text widget's string and colour choices, repainting only when a value actually changes;
 * ink() resolves those choices against the scheme at draw time.
 */
#include "ui/panel/PanelText.h"

#include "ui/panel/Theme.h"

PanelText::PanelText(const QString& text, qreal size, FontWeight weight, QWidget* parent)
    : QWidget(parent), text_(text) {
    setFont(PanelFont::make(size, weight));
}

void PanelText::setText(const QString& text) {
    // Only a text change calls updateGeometry, because the size depends on the text and font but
    // not on the colour.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void PanelText::setColor(std::optional<PaletteColor> color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void PanelText::setPrimaryOpacity(std::optional<qreal> opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void PanelText::setInk(std::function<QColor(const Theme&)> ink) {
    inkOf_ = std::move(ink);
    update();
}

QColor PanelText::ink() const {
    const Theme theme = Theme::of(this);
    const QColor ink = inkOf_                ? inkOf_(theme)
                       : !color_ && opacity_ ? theme.primary(*opacity_)
                                             : theme.ink(color_);
    // The chosen colour is not returned as is: it goes through theme.inkFor together with the
    // widget's font.
    return theme.inkFor(ink, font());
}
