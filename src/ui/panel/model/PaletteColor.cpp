/*
 * Spells each palette colour as the string of its enumerator, and maps a reading's severity to its
 * colour, both through switches over every listed member.
 */
#include "ui/panel/model/PaletteColor.h"

QString paletteColorName(PaletteColor color) {
    switch (color) {
    case PaletteColor::inkLine:
        return QStringLiteral("inkLine");
    case PaletteColor::moonText:
        return QStringLiteral("moonText");
    case PaletteColor::glow:
        return QStringLiteral("glow");
    case PaletteColor::moonlight:
        return QStringLiteral("moonlight");
    case PaletteColor::okGreen:
        return QStringLiteral("okGreen");
    case PaletteColor::lensTeal:
        return QStringLiteral("lensTeal");
    case PaletteColor::alert:
        return QStringLiteral("alert");
    case PaletteColor::textWarm:
        return QStringLiteral("textWarm");
    case PaletteColor::badgeChip:
        return QStringLiteral("badgeChip");
    }
    // Reached only for a value outside the listed members, such as one cast from an integer; it
    // gives an empty string. A new enumerator needs its own case above.
    return {};
}

PaletteColor paletteColorFor(Reading reading) {
    switch (reading) {
    case Reading::calm:
        return PaletteColor::moonText;
    case Reading::notice:
        return PaletteColor::glow;
    case Reading::harm:
        return PaletteColor::alert;
    }
    // The same fallback for an out-of-range reading: the muted calm colour.
    return PaletteColor::moonText;
}
