/*
 * Builds the three cards in a fixed order. Only the card whose mode equals `current` is selected,
 * with the filled radio symbol and the glow tint. The automatic card is always the one flagged as
 * recommended.
 */
#include "ui/onboarding/model/StayAwakeStepModel.h"

using Onboarding::AwakeMode;

StayAwakeStepModel StayAwakeStepModel::make(AwakeMode current, bool inTray) {
    StayAwakeStepModel m;
    // Outside the tray, this replaces the default lead that points to the tray icon, so it points
    // to the main window instead.
    if (!inTray) m.header.lead = QStringLiteral("You can change this any time in the main window.");
    const auto option = [current](AwakeMode mode, const char* title, const char* detail,
                                  bool recommended) {
        Option o;
        o.mode = mode;
        o.title = QString::fromUtf8(title);
        o.detail = QString::fromUtf8(detail);
        o.recommended = recommended;
        o.selected = mode == current;
        o.symbol =
            o.selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
        if (o.selected) o.tint = PaletteColor::glow;
        return o;
    };
    m.options = {
        option(AwakeMode::automatic, "While agents run",
               "Awake while Claude Code, Codex and other agents work, then it sleeps normally.",
               true),
        option(AwakeMode::always, "Always", "Awake until you turn it off.", false),
        option(AwakeMode::off, "Off", "Sleeps normally. Nothing is kept awake.", false),
    };
    return m;
}
