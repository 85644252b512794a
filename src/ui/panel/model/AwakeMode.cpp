#include "ui/panel/model/AwakeMode.h"

#include "ui/panel/model/AwakeState.h"

#include <algorithm>
#include <cmath>

namespace AwakeMode {

QString countdown(double seconds) {
    // The engine only hands over finite times; anything else reads as nothing left. Far too
    // large times are cut to a range the integer arithmetic below can hold.
    if (!std::isfinite(seconds)) seconds = 0;
    const qint64 t = static_cast<qint64>(std::trunc(std::clamp(seconds, -1.0, 1e15)));
    const qint64 s = std::max<qint64>(t, 0);
    if (t < 3600) return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString summary(const AwakeState& state) {
    if (!state.watcherEnabled && !state.manualOn) return QStringLiteral("off, sleeps normally");
    QString text;
    if (!state.manualOn)
        text = QStringLiteral("while agents run, then sleeps");
    else if (!state.remaining)
        text = QStringLiteral("always, until you turn it off");
    else
        text = countdown(*state.remaining) + QStringLiteral(" left, then it sleeps");
    if (state.lidOverride) text += QStringLiteral(" · lid closed too");
    return text;
}

} // namespace AwakeMode
