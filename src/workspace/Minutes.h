#pragma once
// Durations as the snapshot counts them: whole minutes from a moment to now, truncated, and
// never below zero (a moment in the future counts as now).

#include <QDateTime>

namespace Minutes {

inline qint64 since(const QDateTime& then, const QDateTime& now) {
    const qint64 ms = then.msecsTo(now);
    return ms > 0 ? ms / 60'000 : 0;
}

} // namespace Minutes
