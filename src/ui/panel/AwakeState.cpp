/*
 * Copies the current values of the awake engine and the battery monitor into one AwakeState, field
 * by field. The watcher fields keep their defaults, so a caller that needs them must set them
 * after read returns.
 */
#include "ui/panel/AwakeState.h"

#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"

AwakeState AwakeState::read(const AwakeEngine& engine, const BatteryMonitor& battery) {
    AwakeState s;
    s.manualOn = engine.manualOn();
    s.agentHold = engine.agentHold();
    s.guardrailBlocked = engine.guardrailBlocked();
    s.thermalBlocked = engine.thermalBlocked();
    s.isHolding = engine.isHolding();
    s.remaining = engine.remaining();
    s.lidOverride = engine.lidOverride();
    s.lidSupportReady = engine.lidSupportReady();
    s.hasBattery = battery.hasBattery();
    s.percent = battery.percent();
    s.onAC = battery.onAC();
    s.charging = battery.charging();
    s.threshold = battery.threshold();
    return s;
}
