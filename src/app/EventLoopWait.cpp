/*
 * Turns RENDER_WAIT into a wait in seconds and spins short nested event loops until that time has
 * passed, so timers and queued work keep running while a model switch waits.
 */
#include "app/EventLoopWait.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

namespace EventLoopWait {

double modelSwitchWait(const std::optional<QString>& renderWait) {
    constexpr double fallback = 8;
    if (!renderWait) return fallback;
    bool ok = false;
    // The C locale parses "2.5" the same whatever the user's locale is.
    const double seconds = QLocale::c().toDouble(*renderWait, &ok);
    // A wait without end, or one that is not a number, is not a wait anyone meant.
    return ok && std::isfinite(seconds) ? seconds : fallback;
}

void runFor(double seconds) {
    // The negated test also returns at once for NaN.
    if (!(seconds > 0)) return;
    // The cap keeps the millisecond count well inside qint64.
    const QDeadlineTimer deadline(qint64(std::min(seconds, 1e12) * 1000), Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        // singleShot takes int milliseconds; a longer wait simply goes round the loop again.
        const qint64 left = std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX);
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

double modelSwitchWait() {
    return modelSwitchWait(qEnvironmentVariableIsSet("RENDER_WAIT")
                               ? std::optional(qEnvironmentVariable("RENDER_WAIT"))
                               : std::nullopt);
}

} // namespace EventLoopWait
