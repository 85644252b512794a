#pragma once
// Everything the awake views read of the awake engine, the agent watcher and the battery
// monitor, taken in one go. The view models are pure functions of this value, so the rules
// behind the header and the stay-awake card are tested from plain tables.

#include <optional>
#include <QString>
#include <QStringList>

class AwakeEngine;
class BatteryMonitor;

struct AwakeState {
    // The awake engine.
    bool manualOn = false;
    bool agentHold = false;
    bool guardrailBlocked = false;
    bool thermalBlocked = false;
    bool isHolding = false;          // the engine's own rule, read as it stands
    std::optional<double> remaining; // seconds left of a timed manual hold
    bool lidOverride = false;
    bool lidSupportReady = false;
    // The agent watcher.
    bool watcherEnabled = false;
    QStringList matches;
    // The battery monitor.
    bool hasBattery = false;
    int percent = 100;
    bool onAC = true;
    bool charging = false;
    int threshold = 20;

    bool operator==(const AwakeState&) const = default;

    // The engine's and the battery's values; the watcher's are left as they are.
    static AwakeState read(const AwakeEngine& engine, const BatteryMonitor& battery);
};
