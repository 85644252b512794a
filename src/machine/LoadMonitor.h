#pragma once
// The machine's load: CPU use of all processors with a half-hour history, the startup
// volume's free and total space, and swap in use. Read every 15 seconds off the main thread
// and applied on it; live mode asks for extra CPU readings over shorter intervals.

#include "platform/HostStatistics.h"

#include <optional>
#include <QObject>
#include <vector>

class QTimer;

class LoadMonitor : public QObject {
    Q_OBJECT
public:
    using Ticks = platform::CpuTicks;

    explicit LoadMonitor(QObject* parent = nullptr);

    // Starts the 15-second readings and takes the first at once: the disk and swap values
    // become real, while the CPU reading only lays its baseline. Does nothing while the
    // program runs inert, or when already started.
    void start();
    // One timer reading, read and applied now: CPU against the previous timer reading (with a
    // history entry), then disk, then swap.
    void tick();
    // The same reading taken on the thread pool and applied when it is back; what the timer
    // does, so that the idle program reads nothing of the system on the main thread. A reading
    // held up is never applied after a newer one.
    void tickOffMainThread();
    // One CPU reading against the previous peek; leaves the history, disk and swap alone.
    void peek();

    // CPU use in whole percent between `before` and `now`, counters taken modulo 2^32;
    // absent when no ticks passed at all.
    static std::optional<double> percent(const Ticks& before, const Ticks& now);

    double cpuPercent() const { return cpuPercent_; }
    const std::vector<double>& cpuHistory() const { return cpuHistory_; }
    double diskFreeGB() const { return diskFreeGB_; }
    double diskTotalGB() const { return diskTotalGB_; }
    double swapUsedGB() const { return swapUsedGB_; }
    double swapTotalGB() const { return swapTotalGB_; }

    // Plain setters for the state gallery's fixtures: they store, notify on a change and read
    // nothing.
    void setCpuPercent(double value);
    void setCpuHistory(std::vector<double> history);

signals:
    void cpuPercentChanged();
    void cpuHistoryChanged();
    void diskFreeGBChanged();
    void diskTotalGBChanged();
    void swapUsedGBChanged();
    void swapTotalGBChanged();

private:
    struct Reading {
        std::optional<Ticks> cpu;
        std::optional<platform::VolumeCapacity> volume;
        std::optional<platform::SwapUsage> swap;
    };
    static Reading read();
    void apply(const Reading& reading);
    void applyCPU(const std::optional<Ticks>& now);
    void applyDisk(const std::optional<platform::VolumeCapacity>& volume);
    void applySwap(const std::optional<platform::SwapUsage>& swap);
    static std::optional<Ticks> ticks();

    void setDiskFreeGB(double value);
    void setDiskTotalGB(double value);
    void setSwapUsedGB(double value);
    void setSwapTotalGB(double value);

    double cpuPercent_ = 0;
    std::vector<double> cpuHistory_;
    double diskFreeGB_ = 0;
    double diskTotalGB_ = 0;
    double swapUsedGB_ = 0;
    double swapTotalGB_ = 0;
    QTimer* timer_ = nullptr;
    // The timer's and live mode's baselines are kept apart, so neither shortens the other's
    // interval.
    std::optional<Ticks> previousTicks_;
    std::optional<Ticks> livePrevious_;
    uint64_t started_ = 0;
    uint64_t applied_ = 0;
};
