#pragma once
// The processor's temperature, read every 15 seconds off the main thread, with the last 30
// minutes of readings.

#include <optional>
#include <QObject>
#include <vector>

class QTimer;

class SensorMonitor : public QObject {
    Q_OBJECT
public:
    explicit SensorMonitor(QObject* parent = nullptr);

    // Reads every 15 seconds and once at once. Once; nothing while the program runs inert.
    void start();

    // Mean die temperature in degrees Celsius from the last reading, not rounded; absent when
    // no sensor gave a usable value.
    std::optional<double> cpuTemperature() const { return cpuTemperature_; }
    // One entry per reading that gave a value, rounded to 0.1, oldest first, at most 120.
    const std::vector<double>& temperatureHistory() const { return temperatureHistory_; }

    // Plain setters for the state gallery's fixtures: they store, notify on a change and read
    // no sensor.
    void setCpuTemperature(std::optional<double> value);
    void setTemperatureHistory(std::vector<double> history);

signals:
    void cpuTemperatureChanged();
    void temperatureHistoryChanged();

private slots:
    // One reading; the timer's step.
    void tick();

private:
    void store(std::optional<double> reading);

    std::optional<double> cpuTemperature_;
    std::vector<double> temperatureHistory_;
    QTimer* timer_ = nullptr;
};
