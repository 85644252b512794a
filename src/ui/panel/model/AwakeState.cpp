/*
 * Copies the current values of the awake engine, agent watcher and battery monitor into one
 * AwakeState, and wires each of their change signals to a single callback. A view calls read to
 * get the value it draws and calls observe once, so it reads again whenever any source changes.
 * The AppModel overloads only pick the three sources out of the model and forward to the others.
 */
#include "ui/panel/model/AwakeState.h"

#include "app/AppModel.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"

// Every field of AwakeState is filled here. A field added to the struct needs a line here too, or
// it silently keeps its default.
AwakeState AwakeState::read(const AwakeEngine& engine, const AgentWatcher& watcher,
                            const BatteryMonitor& battery) {
    AwakeState s;
    s.manualOn = engine.manualOn();
    s.agentHold = engine.agentHold();
    s.guardrailBlocked = engine.guardrailBlocked();
    s.thermalBlocked = engine.thermalBlocked();
    s.isHolding = engine.isHolding();
    s.holdInForce = engine.holdInForce();
    s.remaining = engine.remaining();
    s.lidOverride = engine.lidOverride();
    s.lidSupportReady = engine.lidSupportReady();
    s.lidSetupRefusal = engine.lidSetupRefusal();
    s.watcherEnabled = watcher.enabled();
    s.matches = watcher.matches();
    s.hasBattery = battery.hasBattery();
    s.percent = battery.percent();
    s.onAC = battery.onAC();
    s.charging = battery.charging();
    s.threshold = battery.threshold();
    return s;
}

void AwakeState::observe(AwakeEngine& engine, AgentWatcher& watcher, BatteryMonitor& battery,
                         QObject* context, const std::function<void()>& changed) {
    // deadlineChanged is the engine signal listed for the time left. Each connection has `context`
    // as receiver, so Qt drops it when context is destroyed. Calling observe twice with the same
    // context connects twice, and `changed` then runs twice per signal.
    for (auto signal : {&AwakeEngine::manualOnChanged, &AwakeEngine::agentHoldChanged,
                        &AwakeEngine::guardrailBlockedChanged, &AwakeEngine::thermalBlockedChanged,
                        &AwakeEngine::deadlineChanged, &AwakeEngine::lidOverrideChanged,
                        &AwakeEngine::lidSupportReadyChanged, &AwakeEngine::holdInForceChanged,
                        &AwakeEngine::lidSetupRefusalChanged})
        QObject::connect(&engine, signal, context, changed);
    for (auto signal : {&AgentWatcher::enabledChanged, &AgentWatcher::matchesChanged})
        QObject::connect(&watcher, signal, context, changed);
    // Only the five battery values read above are listed here, so a battery field added to read
    // needs its signal added too.
    for (auto signal : {&BatteryMonitor::hasBatteryChanged, &BatteryMonitor::percentChanged,
                        &BatteryMonitor::onACChanged, &BatteryMonitor::chargingChanged,
                        &BatteryMonitor::thresholdChanged})
        QObject::connect(&battery, signal, context, changed);
}

// Forwards the model's three sources, which must stay alive while read runs.
AwakeState AwakeState::read(const AppModel& model) {
    return read(model.engine(), model.watcher(), model.battery());
}

// Forwards with the same context, so these connections also end when context is destroyed.
void AwakeState::observe(const AppModel& model, QObject* context,
                         const std::function<void()>& changed) {
    observe(model.engine(), model.watcher(), model.battery(), context, changed);
}
