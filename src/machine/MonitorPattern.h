#pragma once
// What the machine monitors share: a repeating 15-second timer owned by the monitor, and
// readings that run on the thread pool and are published on the main thread.

#include "platform/OffMainThread.h"

#include <QObject>
#include <QTimer>
#include <utility>

namespace MonitorPattern {

inline constexpr int intervalMs = 15'000;

// Starts a repeating 15-second timer owned by `owner` that calls `onFire` on the main thread.
// The timer dies with its owner, so a firing never reaches a monitor that is gone.
template <typename Owner, typename Fire> QTimer* startTimer(Owner* owner, Fire onFire) {
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(onFire));
    timer->start();
    return timer;
}

// Runs `work` on the shared thread pool and hands its result to `apply(owner, result)` on the
// main thread, unless the owner is gone by then. `work` must not touch the owner.
template <typename Owner, typename Work, typename Apply>
void readOffMainThread(Owner* owner, Work work, Apply apply) {
    OffMainThread::run(owner, OffMainThread::utility, std::move(work), std::move(apply));
}

} // namespace MonitorPattern
