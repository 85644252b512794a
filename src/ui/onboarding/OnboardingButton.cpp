/*
 * Draws the onboarding's push buttons itself rather than with the style. Each size has fixed
 * metrics that drive the font, the size hint and the painting. A default button is filled with the
 * moonlight colour and gets a glow ring when focused; other buttons use the shared panel bezel.
 * The label, with an optional symbol before it, is centred or starts at the padding.
 */
#include "ui/onboarding/OnboardingButton.h"

#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/RoundedShape.h"
#include "ui/panel/SymbolIcon.h"
#include "ui/panel/Theme.h"

#include <QPainter>

namespace {

// Per-size dimensions: fixed height, font point size, horizontal padding on each side and corner
// radius.
struct Metrics {
    int height;
    qreal text;
    int padding;
    qreal radius;
};

Metrics metrics(OnboardingButton::Size size) {
    // Large is 28 high with 13-point text, 14 padding and radius 7; regular is 22, 12, 9 and 6.
    if (size == OnboardingButton::Size::large) return {28, 13, 14, 7};
    return {22, 12, 9, 6};
}

constexpr int kSymbolGap = 6;

} // namespace

OnboardingButton::OnboardingButton(const QString& title, Size size, QWidget* parent)
    : QAbstractButton(parent), size_(size) {
    setText(title);
    setAccessibleName(title);
    setFont(PanelFont::make(metrics(size).text, FontWeight::medium));
    // Tab focus only, so a click does not move focus off whatever had it.
    setFocusPolicy(Qt::TabFocus);
    // Height is fixed at the size's height; width follows the hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Redraws only on a real change of the flag.
void OnboardingButton::setDefault(bool isDefault) {
    if (default_ == isDefault) return;
    default_ = isDefault;
    update();
}

void OnboardingButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    // A symbol changes the width in the hint, so the layout is told as well as the paint.
    updateGeometry();
    update();
}

void OnboardingButton::setLeading(bool leading) {
    leading_ = leading;
    update();
}

OnboardingButton::Filled OnboardingButton::filled(Scheme scheme) {
    const QColor fill = Theme(scheme).color(PaletteColor::moonlight);
    // White on the dark scheme's lighter moonlight is too faint to read comfortably.
    const QColor white(Qt::white);
    // The dark alternative is the light scheme's warm text colour, whichever scheme is asked for.
    const QColor deep = Theme(Scheme::light).color(PaletteColor::textWarm);
    // Picks the ink with the higher contrast on the fill; on a tie, white wins.
    return {fill, Theme::contrast(white, fill) >= Theme::contrast(deep, fill) ? white : deep};
}

QSize OnboardingButton::sizeHint() const {
    const Metrics m = metrics(size_);
    // Example: a 60-point-wide large label gives 60 + 2 × 14 = 88; adding a symbol adds its
    // rounded-up side plus the 6-point gap.
    int width = QFontMetrics(font()).horizontalAdvance(text()) + 2 * m.padding;
    if (!symbol_.isEmpty()) width += int(std::ceil(SymbolIcon::side(m.text))) + kSymbolGap;
    // Large buttons are at least 72 wide so short titles such as "Back" still have a button-sized
    // target.
    return {std::max(width, size_ == Size::large ? 72 : 0), m.height};
}

// The minimum equals the hint, so a layout never squeezes the label.
QSize OnboardingButton::minimumSizeHint() const {
    return sizeHint();
}

void OnboardingButton::paintEvent(QPaintEvent*) {
    const Metrics m = metrics(size_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    // Inset by half a point so edges land on pixel centres; the extra half point at the bottom
    // leaves room for the bezel's lower edge.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1);
    const QPainterPath shape = RoundedShape::continuous(plate, m.radius);
    QColor ink = theme.text();
    if (default_) {
        const Filled colors = filled(theme.scheme());
        // A pressed default button darkens its fill by 15 percent.
        p.fillPath(shape, isDown() ? colors.fill.darker(115) : colors.fill);
        ink = colors.ink;
    } else {
        PanelButton::paintBezel(p, theme, plate, m.radius, isDown(), hasFocus());
    }
    // The focus ring sits one point outside the plate with a radius one larger, so it follows the
    // same curve.
    if (default_ && hasFocus()) {
        p.setPen(QPen(theme.color(PaletteColor::glow, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(RoundedShape::continuous(plate.adjusted(-1, -1, 1, 1), m.radius + 1));
    }

    const QFontMetrics fm(font());
    const qreal symbolSide = symbol_.isEmpty() ? 0 : SymbolIcon::side(m.text);
    const qreal content =
        fm.horizontalAdvance(text()) + (symbolSide > 0 ? symbolSide + kSymbolGap : 0);
    // Leading places content at the padding; otherwise its centre meets the plate's centre.
    qreal x = leading_ ? plate.left() + m.padding : plate.center().x() - content / 2;
    if (symbolSide > 0) {
        SymbolIcon::paint(p, QRectF(x, plate.center().y() - symbolSide / 2, symbolSide, symbolSide),
                          symbol_, ink);
        x += symbolSide + kSymbolGap;
    }
    p.setFont(font());
    p.setPen(ink);
    // The text rectangle runs from the current x to the plate's right edge, so left alignment here
    // keeps the centring computed above.
    p.drawText(QRectF(x, plate.top(), plate.right() - x, plate.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
