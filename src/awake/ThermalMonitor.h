#pragma once
// How hot the machine runs, and what is done about it: the thermal cutout vetoes every hold
// while the lid-closed mode is in force and the machine is throttling, until it has cooled;
// the heat alert tells the person when it throttles, naming the process most to blame.

#include "platform/Thermal.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QString>

class AwakeEngine;
class Notifier;
class QTimer;

class ThermalMonitor : public QObject {
    Q_OBJECT
public:
    using ThermalState = platform::ThermalState;

    // The process most to blame for the heat and its CPU percent (of one core).
    struct Culprit {
        QString name;
        double percent = 0;
    };

    // `state` starts as the system's thermal state, not yet refined by the pressure level.
    ThermalMonitor(AwakeEngine& engine, Notifier& notifier, QObject* parent = nullptr);

    // Evaluates on every thermal-state notice, every 30 seconds, and once at once.
    void start();

    ThermalState state() const { return state_; }
    // Also used by the state gallery for its fixtures.
    void setState(ThermalState state);

    // How long the machine must have been hot before a fair state alone leads to an alert.
    double fairSustainedWindow() const { return fairSustainedWindow_; }
    void setFairSustainedWindow(double seconds);
    // Least time between two alerts at a level that has not risen.
    double alertCooldown() const { return alertCooldown_; }
    void setAlertCooldown(double seconds);

    // The thermal state refined by the system's pressure level, read afresh on every call.
    static ThermalState thermalState();
    // The refinement itself: the process state `s` under pressure level `level`.
    static ThermalState refined(ThermalState s, std::optional<qint64> level);

    std::function<std::optional<Culprit>()> culpritSampler;
    std::function<std::optional<double>()> temperatureSampler; // degrees Celsius

    // The clock of the heat alert; tests replace it.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

signals:
    void stateChanged();
    void fairSustainedWindowChanged();
    void alertCooldownChanged();

private:
    void evaluate();
    void evaluateHeatAlert();

    ThermalState state_;
    AwakeEngine& engine_;
    Notifier& notifier_;
    QTimer* timer_ = nullptr;
    double fairSustainedWindow_ = 180;
    double alertCooldown_ = 1800;
    std::optional<QDateTime> hotSince_;
    std::optional<QDateTime> lastHotAlert_;
    ThermalState lastAlertedLevel_ = ThermalState::nominal;
    std::function<QDateTime()> clock_;
};
