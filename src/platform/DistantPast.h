#pragma once
// The date before every other (the first day of year 1, UTC): the "never" of a timestamp, so
// that an interval measured from it has always run out and the first check runs at once.

#include <QDateTime>

inline const QDateTime& distantPast() {
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}
