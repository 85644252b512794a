#include "ui/panel/Theme.h"

#include "platform/Appearance.h"
#include "ui/panel/PanelFont.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

constexpr const char* kSchemeProperty = "tolvenorScheme";
// How far a held-down control's ink moves towards the primary colour.
constexpr qreal kPressedDeepening = 0.3;
// The row washes under the pointer: white over the card in light, the primary colour in dark
// (at 3.5 % moonText keeps 4.6:1 on a card; at 6 % it fell to 4.3:1).
constexpr qreal kLightRowHover = 0.5;
constexpr qreal kDarkRowHover = 0.035;

struct Adaptive {
    Theme::RGB dark, light;
};

// Each colour carries both values and is resolved when it is drawn.
constexpr Adaptive adaptive(Theme::RGB dark, Theme::RGB light) {
    return {dark, light};
}

const Adaptive& entry(PaletteColor name) {
    static const Adaptive inkLine = adaptive({0.16, 0.19, 0.34}, {0.80, 0.83, 0.89});
    static const Adaptive moonText = adaptive({0.56, 0.64, 0.81}, {0.35, 0.40, 0.51});
    static const Adaptive glow = adaptive({1.00, 0.71, 0.33}, {0.61, 0.33, 0.03});
    static const Adaptive moonlight = adaptive({0.49, 0.55, 0.72}, {0.26, 0.38, 0.62});
    static const Adaptive okGreen = adaptive({0.44, 0.85, 0.60}, {0.08, 0.46, 0.24});
    static const Adaptive lensTeal = adaptive({0.435, 0.816, 0.816}, {0.09, 0.439, 0.435});
    static const Adaptive alert = adaptive({1.00, 0.42, 0.36}, {0.76, 0.18, 0.14});
    static const Adaptive textWarm = adaptive({0.93, 0.95, 0.99}, {0.08, 0.10, 0.16});
    // Not adaptive: the same dark grey under both schemes.
    static const Adaptive badgeChip = {{0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}};
    switch (name) {
    case PaletteColor::inkLine:
        return inkLine;
    case PaletteColor::moonText:
        return moonText;
    case PaletteColor::glow:
        return glow;
    case PaletteColor::moonlight:
        return moonlight;
    case PaletteColor::okGreen:
        return okGreen;
    case PaletteColor::lensTeal:
        return lensTeal;
    case PaletteColor::alert:
        return alert;
    case PaletteColor::textWarm:
        return textWarm;
    case PaletteColor::badgeChip:
        return badgeChip;
    }
    return badgeChip;
}

} // namespace

Theme::RGB Theme::rgb(PaletteColor name, Scheme scheme) {
    const Adaptive& e = entry(name);
    return scheme == Scheme::dark ? e.dark : e.light;
}

QColor Theme::color(PaletteColor name, qreal opacity) const {
    const RGB c = rgb(name, scheme_);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(opacity));
}

QColor Theme::primary(qreal opacity) const {
    const float v = isDark() ? 1.0f : 0.0f;
    return QColor::fromRgbF(v, v, v, float(opacity));
}

bool Theme::hasThinStrokes(const QFont& font) {
    return font.family() == PanelFont::monospacedFamily() && QFontInfo(font).pixelSize() < 14;
}

QColor Theme::inkFor(const QColor& ink, const QFont& font) const {
    return hasThinStrokes(font) ? towardsPrimary(ink, thinStrokeDeepening) : ink;
}

QColor Theme::pressedInk(const QColor& ink) const {
    return towardsPrimary(ink, kPressedDeepening);
}

QColor Theme::rowHover() const {
    return isDark() ? primary(kDarkRowHover) : QColor(255, 255, 255, int(255 * kLightRowHover));
}

QColor Theme::towardsPrimary(const QColor& ink, qreal share) const {
    // The primary colour laid over the ink at that share: an opaque colour moves towards it,
    // a see-through one (the secondary text) grows more opaque as well.
    const QColor top = primary(share), bottom = ink.toRgb();
    const double ta = top.alphaF(), ba = bottom.alphaF() * (1 - ta), alpha = ta + ba;
    if (alpha <= 0) return ink;
    const auto channel = [&](double t, double b) { return float((t * ta + b * ba) / alpha); };
    return QColor::fromRgbF(channel(top.redF(), bottom.redF()),
                            channel(top.greenF(), bottom.greenF()),
                            channel(top.blueF(), bottom.blueF()), float(alpha));
}

QColor Theme::ink(const std::optional<PaletteColor>& name) const {
    return name ? color(*name) : text();
}

QColor Theme::windowBackground() const {
    // Light enough (dark enough) that every palette colour drawn as text reads at 4.5:1 on a
    // card laid over it, and `moonlight` (a link of the panel) on the plate itself.
    return isDark() ? QColor(0x26, 0x26, 0x26) : QColor(0xF5, 0xF5, 0xF5);
}

QColor Theme::link() const {
    // `moonlight`, lifted a fifth towards white when dark: as it is, it reads on the panel's
    // plate but not on a card over it.
    const QColor moon = color(PaletteColor::moonlight);
    if (!isDark()) return moon;
    const auto lift = [](float c) { return c + (1 - c) * 0.2f; };
    return QColor::fromRgbF(lift(moon.redF()), lift(moon.greenF()), lift(moon.blueF()));
}

QPalette Theme::palette() const {
    QPalette p;
    const QColor window = windowBackground();
    const QColor fore = text();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Base, isDark() ? QColor(0x1E, 0x1E, 0x1E) : Qt::white);
    p.setColor(QPalette::AlternateBase, primary(0.05));
    p.setColor(QPalette::Button, isDark() ? QColor(0x50, 0x50, 0x50) : Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, fore);
    p.setColor(QPalette::PlaceholderText, secondaryText());
    p.setColor(QPalette::Highlight, color(PaletteColor::glow));
    p.setColor(QPalette::HighlightedText, isDark() ? Qt::black : Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, fore);
    p.setColor(QPalette::Mid, primary(0.15));
    return p;
}

Theme Theme::onBadgeChip(QPainter& painter, const QPainterPath& shape) const {
    const Theme badge(Scheme::dark);
    painter.fillPath(shape, badge.color(PaletteColor::badgeChip));
    return badge;
}

double Theme::contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = c.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
               0.0722 * linear(rgb.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Theme Theme::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kSchemeProperty);
        if (v.isValid())
            return Theme(v.toInt() == int(Scheme::dark) ? Scheme::dark : Scheme::light);
    }
    return Theme(Scheme::light);
}

void Theme::apply(QWidget* root, Scheme scheme) {
    if (!root) return;
    root->setProperty(kSchemeProperty, int(scheme));
    root->setPalette(Theme(scheme).palette());
    root->update();
}

Scheme Theme::systemScheme() {
    if (auto dark = platform::Appearance::current().prefersDark())
        return *dark ? Scheme::dark : Scheme::light;
    const QColor window = QApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5 ? Scheme::dark : Scheme::light;
}
