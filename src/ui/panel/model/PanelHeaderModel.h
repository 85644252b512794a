#pragma once
// The panel's top row: the ring, this machine's name, one line that says whether and why it
// is kept awake, and the stay-awake switch with its cup.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/model/PanelRingModel.h"

#include <QString>

struct AwakeState;

struct PanelHeaderModel {
    QString title;     // the machine's name
    QString stateLine; // also its help text
    PaletteColor stateColor = PaletteColor::moonText;
    bool awakeOn = false; // the switch: agents watched or a manual hold
    PaletteColor cupColor = PaletteColor::moonText;
    QString awakeHelp; // "Stay awake: " and the awake summary
    PanelRingModel ring;

    bool operator==(const PanelHeaderModel&) const = default;

    static PanelHeaderModel make(const AwakeState& state, const QString& name, DeviceKind device);
    // The first rule that applies: heat block, guardrail block, not holding, timed hold,
    // agents at work, held until turned off.
    static QString stateLineFor(const AwakeState& state);
    static PaletteColor stateColorFor(const AwakeState& state);
};
