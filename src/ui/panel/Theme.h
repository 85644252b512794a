#pragma once
// The panel palette in its light and dark values, and the scheme a widget tree is drawn in.
// A tree is given its scheme explicitly (Theme::apply on its root); every widget under it reads
// the colours at drawing time through Theme::of, so switching the scheme changes what is drawn
// without making anything again. A tree that was given no scheme draws light.

#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <QColor>
#include <QPalette>

class QFont;
class QPainter;
class QPainterPath;
class QWidget;

enum class Scheme { light, dark };

class Theme {
public:
    struct RGB {
        double red, green, blue;
        bool operator==(const RGB&) const = default;
    };

    constexpr explicit Theme(Scheme scheme = Scheme::light) : scheme_(scheme) {}

    Scheme scheme() const { return scheme_; }
    bool isDark() const { return scheme_ == Scheme::dark; }

    // A named colour in this scheme, opaque or at the given opacity.
    QColor color(PaletteColor name, qreal opacity = 1) const;
    // The scheme's primary colour (black when light, white when dark) at an opacity.
    QColor primary(qreal opacity = 1) const;
    // The default text colour.
    QColor text() const { return primary(0.85); }
    // Secondary text (captions, details, placeholders): the primary colour at this opacity,
    // the least at which it reads at 4.5:1 on a card in both schemes.
    static constexpr qreal secondaryOpacity = 0.55;
    QColor secondaryText() const { return primary(secondaryOpacity); }
    // Small type in the monospaced design (a path, a command line) has strokes thinner than a
    // pixel: on a display of one pixel a point their antialiased edges never reach the colour
    // they are drawn in, and the line reads fainter than its colour says (moonText, 4.7:1 on a
    // card by its colour, reaches about 3.6:1 as drawn). Such a line is drawn in its colour
    // taken this share of the way towards the primary colour; the palette keeps its colours.
    static constexpr qreal thinStrokeDeepening = 0.25;
    // True for a font whose strokes are that thin: the monospaced face below 14 pixels.
    static bool hasThinStrokes(const QFont& font);
    // `ink` as a line set in `font` is drawn: unchanged, or a shade deeper for thin strokes.
    QColor inkFor(const QColor& ink, const QFont& font) const;
    // The ink of a control's text or symbol while it is held down: deeper, towards the primary
    // colour. (Fading it, the other usual sign of a press, would take a muted link below 4.5:1.)
    QColor pressedInk(const QColor& ink) const;
    // The wash over a row under the pointer. A card's muted text (moonText) reads at only 4.7:1
    // on the card, so any darker wash in light takes it below 4.5:1: in light the row is lit
    // instead, towards white; in dark the primary colour's wash stays faint enough to keep it.
    QColor rowHover() const;
    // A named colour, or the default text colour for none.
    QColor ink(const std::optional<PaletteColor>& name) const;
    // The plate of the panel, the windows and the sheets.
    QColor windowBackground() const;
    // The colour of a link-style button (every link but those the palette's roles name).
    QColor link() const;
    // The same values as a palette, for standard widgets placed in a themed tree.
    QPalette palette() const;

    // Fills `shape` with the badge grey. What sits on the badge is drawn in the dark scheme
    // whatever this theme's scheme, so the theme to draw it with is returned.
    Theme onBadgeChip(QPainter& painter, const QPainterPath& shape) const;

    // The contrast ratio of two opaque colours as the web's accessibility guidelines define
    // it: 1 for equal colours up to 21 for black on white.
    static double contrast(const QColor& a, const QColor& b);

    // The sRGB components of a named colour in a scheme.
    static RGB rgb(PaletteColor name, Scheme scheme);

    // The scheme of the nearest ancestor (or the widget itself) that was given one.
    static Theme of(const QWidget* widget);
    // Gives a widget tree its scheme and redraws it.
    static void apply(QWidget* root, Scheme scheme);
    // The person's scheme: the desktop's colour-scheme preference when it states one, else
    // dark when the application's window colour is dark.
    static Scheme systemScheme();

private:
    QColor towardsPrimary(const QColor& ink, qreal share) const;

    Scheme scheme_;
};
