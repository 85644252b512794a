#pragma once
// The machine's own battery and the guardrail that lets it sleep before the battery runs
// flat: while it runs on battery at or below the threshold, every awake hold is vetoed.

#include <functional>
#include <optional>
#include <QObject>
#include <QVariantMap>
#include <vector>

class AwakeEngine;
class Notifier;
class QTimer;

namespace platform {
class Defaults;
}

class BatteryMonitor : public QObject {
    Q_OBJECT
public:
    // Reads the two settings from `defaults`, where they are also saved; reads nothing from
    // the battery yet.
    BatteryMonitor(AwakeEngine& engine, Notifier& notifier, platform::Defaults& defaults,
                   QObject* parent = nullptr);
    // The same over the app's standard defaults store.
    BatteryMonitor(AwakeEngine& engine, Notifier& notifier, QObject* parent = nullptr);

    // Reads every 15 seconds and on every power-source change notice, and once at once.
    void start();

    bool guardrailEnabled() const { return guardrailEnabled_; }
    // Saved and evaluated on every set, even with the value it already has.
    void setGuardrailEnabled(bool enabled);
    int threshold() const { return threshold_; }
    void setThreshold(int percent);

    bool hasBattery() const { return hasBattery_; }
    int percent() const { return percent_; }
    bool onAC() const { return onAC_; }
    bool charging() const { return charging_; }
    // Minutes to full while charging, else to empty; none when unknown.
    std::optional<int> minutesRemaining() const { return minutesRemaining_; }

    // Sets the readings for a gallery fixture; the guardrail is not evaluated and the
    // minutes stay as they are.
    void fixture(bool hasBattery, int percent, bool onAC, bool charging);

    // Called when the charger state or the charging state changes between two readings.
    std::function<void()> onPowerChange;

signals:
    void guardrailEnabledChanged();
    void thresholdChanged();
    void hasBatteryChanged();
    void percentChanged();
    void onACChanged();
    void chargingChanged();
    void minutesRemainingChanged();

private:
    void read();
    void evaluate();
    void setHasBattery(bool value);
    void setPercent(int value);
    void setOnAC(bool value);
    void setCharging(bool value);
    void setMinutesRemaining(std::optional<int> value);

    bool guardrailEnabled_ = true;
    int threshold_ = 20;
    bool hasBattery_ = false;
    int percent_ = 100;
    bool onAC_ = true;
    bool charging_ = false;
    std::optional<int> minutesRemaining_;
    platform::Defaults& defaults_;
    AwakeEngine& engine_;
    Notifier& notifier_;
    QTimer* timer_ = nullptr;
    std::optional<std::pair<bool, bool>> lastPower_; // (onAC, charging) at the last reading
};
