#pragma once
// What the header's ring shows: the battery level around a small picture of this machine,
// with the awake cup while it is held awake and a chip that tells how it is powered.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/model/ThisMac.h"

#include <QString>

struct AwakeState;

struct PanelRingModel {
    double fraction = 1; // of the ring drawn as the level arc, 0 to 1
    bool low = false;    // on battery at 20 % or less
    PaletteColor arcColor = PaletteColor::okGreen;
    DeviceKind device = DeviceKind::laptop;
    bool cup = false; // the awake cup sits on the device picture
    QString chipSymbol;
    PaletteColor chipColor = PaletteColor::okGreen;
    QString accessibilityLabel; // "Battery 57%" or "On mains power"

    bool operator==(const PanelRingModel&) const = default;

    static PanelRingModel make(const AwakeState& state, DeviceKind device);
};
