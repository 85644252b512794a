#pragma once
#include "platform/Thermal.h"

#include <QObject>
#include <QPointer>
#include <vector>

namespace platform {

// A thermal state and pressure level that a test sets, with change notices it sends by hand.
class FakeThermal : public Thermal {
public:
    void setState(ThermalState state) { state_ = state; }
    void setPressureLevel(std::optional<qint64> level) { level_ = level; }
    void setNoticesAvailable(bool available) { noticesAvailable_ = available; }
    // Announces a state change to every listener whose context still lives.
    void announceChange();
    int listenerCount() const;

    ThermalState processThermalState() override { return state_; }
    std::optional<qint64> pressureLevel() override { return level_; }
    bool notifyStateChanges(QObject* context, std::function<void()> onChange) override;

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void()> onChange;
    };
    ThermalState state_ = ThermalState::nominal;
    std::optional<qint64> level_;
    bool noticesAvailable_ = true;
    std::vector<Listener> listeners_;
};

} // namespace platform
