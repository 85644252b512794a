/*
 * Turns the awake state into the ring's level, its colour, the power chip and a spoken label. A
 * machine with no battery is drawn as a full ring with a plug.
 */
#include "ui/panel/model/PanelRingModel.h"

#include "ui/panel/model/AwakeState.h"

#include <algorithm>

PanelRingModel PanelRingModel::make(const AwakeState& s, DeviceKind device) {
    PanelRingModel m;
    m.device = device;
    m.cup = s.holdInForce;
    // A reading outside 0..100 must not draw more (or less) than a full ring.
    m.fraction = s.hasBattery ? std::clamp(s.percent, 0, 100) / 100.0 : 1.0;
    // "Low" needs a battery on battery power at 20 or less, so a charger removes the alert colour
    // at any level.
    m.low = s.hasBattery && !s.onAC && s.percent <= 20;
    m.arcColor = m.low ? PaletteColor::alert : PaletteColor::okGreen;

    // The first matching case picks the chip. At 57 % on battery, the 20 and 50 limits are passed,
    // which gives battery.75percent in okGreen.
    if (!s.hasBattery) {
        m.chipSymbol = QStringLiteral("powerplug.fill");
        m.chipColor = PaletteColor::okGreen;
    } else if (s.onAC) {
        m.chipSymbol = s.charging ? QStringLiteral("bolt.fill") : QStringLiteral("powerplug.fill");
        m.chipColor = PaletteColor::okGreen;
    } else if (s.percent <= 20) {
        m.chipSymbol = QStringLiteral("battery.25percent");
        m.chipColor = PaletteColor::alert;
    } else if (s.percent <= 50) {
        m.chipSymbol = QStringLiteral("battery.50percent");
        m.chipColor = PaletteColor::glow;
    } else {
        m.chipSymbol = QStringLiteral("battery.75percent");
        m.chipColor = PaletteColor::okGreen;
    }

    // The label uses the percent as read, not the clamped fraction.
    m.accessibilityLabel = s.hasBattery ? QStringLiteral("Battery %1%").arg(s.percent)
                                        : QStringLiteral("On mains power");
    return m;
}
