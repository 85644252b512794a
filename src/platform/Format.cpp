/*
 * Builds the short texts with integer division, so every unit is truncated and never rounded.
 */
#include "platform/Format.h"

#include <cmath>

namespace Format {

QString seconds(int64_t s) {
    if (s <= 59) return QString::number(s) + u's';
    const int64_t m = s / 60;
    const int64_t r = s % 60;
    // For example 125 seconds leaves 2m with 5s over and reads "2m 5s"; 120 leaves none and reads
    // "2m".
    if (r != 0) return QString::number(m) + QStringLiteral("m ") + QString::number(r) + u's';
    return QString::number(m) + u'm';
}

QString age(int64_t n) {
    if (n <= 59) return QString::number(n) + u'm';
    // Hours last until 2880 minutes (48 hours): 2879 reads "47h" and 2880 reads "2d".
    if (n < 2880) return QString::number(n / 60) + u'h';
    return QString::number(n / 1440) + u'd';
}

QString ago(int64_t n) {
    if (n < 1) return QStringLiteral("just now");
    if (n < 60) return QString::number(n) + QStringLiteral("m ago");
    if (n < 1440) return QString::number(n / 60) + QStringLiteral("h ago");
    return QString::number(n / 1440) + QStringLiteral("d ago");
}

QString minutes(double seconds) {
    const double whole = std::trunc(seconds / 60);
    // Below one whole minute m is 1, which covers negatives and NaN because their comparisons are
    // false; beyond 9e15 it is clamped so the cast stays in range.
    const qint64 m = whole >= 1 ? (whole < 9e15 ? static_cast<qint64>(whole) : qint64(9e15)) : 1;
    if (m < 60) return QString::number(m) + u'm';
    return QString::number(m / 60) + QStringLiteral("h ") + QString::number(m % 60) + u'm';
}

} // namespace Format

QString plural(int64_t count, const QString& word) {
    QString out = QString::number(count) + u' ' + word;
    if (count == 1) return out;
    return out +
           (word.endsWith(u's', Qt::CaseSensitive) ? QStringLiteral("es") : QStringLiteral("s"));
}
