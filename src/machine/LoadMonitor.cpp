/*
 * Each reading gathers CPU ticks, startup-volume capacity and swap usage from the host statistics
 * into a Reading, which apply() hands to the CPU, disk and swap steps in that order. Readings are
 * numbered through started_, and applied_ holds the newest number applied, so a late thread-pool
 * result is dropped. A CPU percent needs two tick samples: the timer path keeps previousTicks_ and
 * peek() keeps livePrevious_. Each setter emits only when the value differs.
 */
#include "machine/LoadMonitor.h"

#include "machine/History.h"
#include "machine/MonitorPattern.h"
#include "platform/Runtime.h"

#include <algorithm>
#include <cmath>

namespace {

// Bytes per gigabyte, 2^30, for the disk and swap figures.
constexpr double kGB = 1024.0 * 1024.0 * 1024.0;

} // namespace

LoadMonitor::LoadMonitor(QObject* parent) : QObject(parent) {}

void LoadMonitor::start() {
    if (Runtime::inert.load() || timer_) return;
    // timer_ is set before the first tick, so a second start() returns early; timer firings read
    // on the thread pool, while this first reading runs here.
    timer_ = MonitorPattern::startTimer(this, [this] { tickOffMainThread(); });
    tick();
}

LoadMonitor::Reading LoadMonitor::read() {
    platform::HostStatistics& host = platform::HostStatistics::current();
    return {ticks(), host.startupVolume(), host.swapUsage()};
}

void LoadMonitor::apply(const Reading& reading) {
    applyCPU(reading.cpu);
    applyDisk(reading.volume);
    applySwap(reading.swap);
}

void LoadMonitor::tick() {
    // Marking this number applied at once makes any thread-pool reading started earlier be dropped
    // when it returns.
    const uint64_t sequence = ++started_;
    const Reading reading = read();
    applied_ = sequence;
    apply(reading);
}

void LoadMonitor::tickOffMainThread() {
    const uint64_t sequence = ++started_;
    MonitorPattern::readOffMainThread(
        this, [] { return read(); },
        [sequence](LoadMonitor* self, Reading reading) {
            // Each number is taken once, so a result at or below applied_ started before one
            // already applied and is discarded.
            if (sequence <= self->applied_) return;
            self->applied_ = sequence;
            self->apply(reading);
        });
}

std::optional<LoadMonitor::Ticks> LoadMonitor::ticks() {
    return platform::HostStatistics::current().cpuLoad();
}

std::optional<double> LoadMonitor::percent(const Ticks& before, const Ticks& now) {
    // Unsigned 32-bit differences wrap, so a counter that passed 2^32 still gives its delta.
    const uint32_t user = now.user - before.user;
    const uint32_t system = now.system - before.system;
    const uint32_t nice = now.nice - before.nice;
    const uint32_t idle = now.idle - before.idle;
    // Example: deltas user 30, system 10, nice 0, idle 60 give busy 40 and total 100, so 40
    // percent; the result is rounded and then capped at 100.
    const double busy = double(user) + double(system) + double(nice);
    const double total = busy + double(idle);
    // A zero total, when no ticks passed, returns absent instead of dividing by zero.
    if (!(total > 0)) return std::nullopt;
    return std::min(std::round(busy / total * 100.0), 100.0);
}

void LoadMonitor::applyCPU(const std::optional<Ticks>& now) {
    if (!now) return;
    // The first sample only lays the baseline: no percent and no history entry yet.
    if (!previousTicks_) {
        previousTicks_ = now;
        return;
    }
    const auto p = percent(*previousTicks_, *now);
    // The baseline moves even when no percent results, so the next interval starts from this
    // sample.
    previousTicks_ = now;
    if (!p) return;
    setCpuPercent(*p);
    appendToHistory(cpuHistory_, cpuPercent_);
    emit cpuHistoryChanged();
}

void LoadMonitor::peek() {
    const auto now = ticks();
    if (!now) return;
    // The first peek only lays livePrevious_; later peeks set cpuPercent_ without touching the
    // history.
    if (livePrevious_)
        if (const auto p = percent(*livePrevious_, *now)) setCpuPercent(*p);
    livePrevious_ = now;
}

void LoadMonitor::applyDisk(const std::optional<platform::VolumeCapacity>& volume) {
    if (!volume) return;
    // Each capacity field is optional on its own; a missing one keeps the previous value.
    if (volume->availableForImportantUsage)
        setDiskFreeGB(double(*volume->availableForImportantUsage) / kGB);
    if (volume->total) setDiskTotalGB(double(*volume->total) / kGB);
}

void LoadMonitor::applySwap(const std::optional<platform::SwapUsage>& swap) {
    if (!swap) return;
    setSwapUsedGB(double(swap->used) / kGB);
    setSwapTotalGB(double(swap->total) / kGB);
}

void LoadMonitor::setCpuPercent(double value) {
    if (cpuPercent_ == value) return;
    cpuPercent_ = value;
    emit cpuPercentChanged();
}

void LoadMonitor::setCpuHistory(std::vector<double> history) {
    if (cpuHistory_ == history) return;
    cpuHistory_ = std::move(history);
    emit cpuHistoryChanged();
}

void LoadMonitor::setDiskFreeGB(double value) {
    if (diskFreeGB_ == value) return;
    diskFreeGB_ = value;
    emit diskFreeGBChanged();
}

void LoadMonitor::setDiskTotalGB(double value) {
    if (diskTotalGB_ == value) return;
    diskTotalGB_ = value;
    emit diskTotalGBChanged();
}

void LoadMonitor::setSwapUsedGB(double value) {
    if (swapUsedGB_ == value) return;
    swapUsedGB_ = value;
    emit swapUsedGBChanged();
}

void LoadMonitor::setSwapTotalGB(double value) {
    if (swapTotalGB_ == value) return;
    swapTotalGB_ = value;
    emit swapTotalGBChanged();
}
