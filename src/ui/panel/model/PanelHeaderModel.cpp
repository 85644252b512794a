/*
 * Builds the panel's top row from one AwakeState. The state line and its colour come from two
 * ordered rule chains, the switch and cup from whether agents are watched or a manual hold is on,
 * and the ring from PanelRingModel.
 */
#include "ui/panel/model/PanelHeaderModel.h"

#include "ui/panel/model/AwakeMode.h"
#include "ui/panel/model/AwakeState.h"

PanelHeaderModel PanelHeaderModel::make(const AwakeState& s, const QString& name,
                                        DeviceKind device) {
    PanelHeaderModel m;
    m.title = name;
    m.stateLine = stateLineFor(s);
    m.stateColor = stateColorFor(s);
    // The switch shows the mode that is wanted, not whether a hold is in force, so a watcher left
    // on reads as on even while blocked.
    m.awakeOn = s.watcherEnabled || s.manualOn;
    m.cupColor = m.awakeOn ? PaletteColor::glow : PaletteColor::moonText;
    m.awakeHelp = QStringLiteral("Stay awake: ") + AwakeMode::summary(s);
    m.ring = PanelRingModel::make(s, device);
    return m;
}

QString PanelHeaderModel::stateLineFor(const AwakeState& s) {
    // Heat and battery blocks are checked before any hold state, so neither a countdown nor an
    // agent line can show over them.
    if (s.thermalBlocked) return QStringLiteral("Cooling down, it was running hot");
    if (s.guardrailBlocked)
        return QStringLiteral("Resting to save the battery (%1%)").arg(s.threshold);
    if (!s.isHolding) return QStringLiteral("Not kept awake, sleeps normally");
    // A hold the engine wants but the system has not granted is reported before its timer or its
    // agents.
    if (!s.holdInForce) return QStringLiteral("Can't keep awake yet, trying again");
    if (s.remaining)
        return QStringLiteral("Awake · ") + AwakeMode::countdown(*s.remaining) +
               QStringLiteral(" left");
    if (s.agentHold && !s.matches.isEmpty()) {
        QString line = QStringLiteral("Working · ") + s.matches.first();
        // For example, matches {a, b, c} give "Working · a +2"; a single match adds no count.
        if (s.matches.size() >= 2) line += QStringLiteral(" +%1").arg(s.matches.size() - 1);
        return line;
    }
    return QStringLiteral("Awake until you turn it off");
}

PaletteColor PanelHeaderModel::stateColorFor(const AwakeState& s) {
    if (s.thermalBlocked || s.guardrailBlocked) return PaletteColor::alert;
    // Checked in the same order as the line, so "Can't keep awake yet" always pairs with alert.
    if (s.isHolding && !s.holdInForce) return PaletteColor::alert;
    if (s.isHolding) return PaletteColor::glow;
    return PaletteColor::moonText;
}
