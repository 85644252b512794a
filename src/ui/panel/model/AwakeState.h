#pragma once
// Everything the awake views read of the awake engine, the agent watcher and the battery
// monitor, taken in one go. The view models are pure functions of this value, so the rules
// behind the header and the stay-awake card are tested from plain tables.

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

class AgentWatcher;
class AppModel;
class AwakeEngine;
class BatteryMonitor;
class QObject;

struct AwakeState {
    // The awake engine.
    bool manualOn = false;
    bool agentHold = false;
    bool guardrailBlocked = false;
    bool thermalBlocked = false;
    bool isHolding = false;          // the engine's own rule, read as it stands
    bool holdInForce = false;        // the system granted the hold
    std::optional<double> remaining; // seconds left of a timed manual hold
    bool lidOverride = false;
    bool lidSupportReady = false;
    QString lidSetupRefusal; // why the set-up the person asked for gave no lid-closed mode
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

    static AwakeState read(const AwakeEngine& engine, const AgentWatcher& watcher,
                           const BatteryMonitor& battery);
    // The same of the model's engine, watcher and battery.
    static AwakeState read(const AppModel& model);
    // Calls `changed` whenever one of the values above may have changed, for as long as
    // `context` lives. The time left of a timed hold changes by itself: it is read afresh
    // whenever a view is brought up to date.
    static void observe(AwakeEngine& engine, AgentWatcher& watcher, BatteryMonitor& battery,
                        QObject* context, const std::function<void()>& changed);
    static void observe(const AppModel& model, QObject* context,
                        const std::function<void()>& changed);
};
