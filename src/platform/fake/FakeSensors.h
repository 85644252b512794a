#pragma once
#include "platform/Sensors.h"

#include <map>
#include <mutex>

namespace platform {

// Die readings and fan values that a test sets; safe to change while a reading runs on
// another thread.
class FakeSensors : public Sensors {
public:
    void setTemperatures(std::vector<double> readings);
    // Sets one fan value; an absent value makes the key unreadable.
    void setFanValue(const QString& key, std::optional<double> value);
    // Sets "FNum" and each fan's speed, minimum and maximum.
    struct Fan {
        double rpm = 0, min = 0, max = 0;
    };
    void setFans(const std::vector<Fan>& fans);
    int temperatureReads() const;

    std::vector<double> cpuDieTemperatures() override;
    std::optional<double> fanValue(const QString& key) override;

private:
    mutable std::mutex mutex_;
    std::vector<double> temperatures_;
    std::map<QString, double> fanValues_;
    int temperatureReads_ = 0;
};

} // namespace platform
