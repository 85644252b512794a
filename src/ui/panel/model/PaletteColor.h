#pragma once
// The panel's named colours. View models name a colour; the theme turns the name into the
// light or the dark value when a widget draws it.

#include "record/Reading.h"

#include <QString>

enum class PaletteColor {
    inkLine,
    moonText, // muted text, idle state
    glow,     // something active or kept awake
    moonlight,
    okGreen, // a healthy battery
    lensTeal,
    alert, // a block or danger
    textWarm,
    badgeChip, // the background of the small badges; the same grey in both schemes
};

// The colour's name as the code spells it ("moonText"), for test messages and the gallery.
QString paletteColorName(PaletteColor color);

// The mark of a reading: muted when calm, the active colour for a notice, the danger colour
// for harm.
PaletteColor paletteColorFor(Reading reading);
