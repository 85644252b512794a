#include "app/LiveMode.h"

#include "machine/LoadMonitor.h"
#include "process/ProcessMonitor.h"

#include <QDateTime>
#include <QTimer>

namespace LiveMode {
namespace {

// Each peek measures over the time since the previous live peek, apart from the regular
// readings: the CPU load at once, the processes on the pool.
void sample(Host& model) {
    model.load().peek();
    model.process().peek();
}

void fire(Host& model, QTimer& timer) {
    if (QDateTime::currentDateTimeUtc() < model.liveUntil()) {
        sample(model);
        // The push carries this firing's CPU load and the process list already published; the
        // process reading just started goes out with the next push.
        model.pushLiveNow();
        return;
    }
    timer.stop();
    if (model.liveTimer() == &timer) model.setLiveTimer(nullptr);
    timer.deleteLater();
}

} // namespace

void start(Host& model) {
    model.setLiveUntil(QDateTime::currentDateTimeUtc().addSecs(spanSeconds));
    // A running live mode is only extended: no extra reading, no second timer.
    if (model.liveTimer()) return;
    sample(model);
    // Owned by the model and connected in its context, so the timer goes with it.
    auto* timer = new QTimer(&model.asObject());
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, &model.asObject(),
                     [&model, timer] { fire(model, *timer); });
    model.setLiveTimer(timer);
    timer->start();
}

} // namespace LiveMode
