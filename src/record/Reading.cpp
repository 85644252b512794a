/*
 * Maps raw numbers to reading levels and rates CPU, heat and swap as calm, notice or harm from
 * snapshot figures alone, and judges whether a snapshot's timestamp is stale. Heat combines two
 * levels with std::max, so it relies on the enum's order from calm to harm. Each rule reads only
 * its arguments.
 */
#include "record/Reading.h"

#include "record/MacLoad.h"

#include <algorithm>
#include <QRegularExpression>

std::optional<Reading> readingFromRaw(qint64 raw) {
    // Only 0, 1 and 2 give a level; for example, -1 or 3 gives nothing.
    if (raw < 0 || raw > 2) return std::nullopt;
    return Reading(raw);
}

namespace Readings {
namespace {

constexpr size_t kSustainedReadings = 60; // 15 minutes at one reading every 15 seconds
constexpr double kBusyPercent = 85;
constexpr qint64 kSilentMilliseconds = 90'000;

} // namespace

Reading cpu(const std::optional<std::vector<double>>& cpuHistory) {
    // A missing history, or one shorter than 60 readings, cannot show a sustained run, so it is
    // calm.
    if (!cpuHistory || cpuHistory->size() < kSustainedReadings) return Reading::calm;
    // Only the last 60 readings count, so 59 at 90% with one at 80% stays calm.
    const bool sustained = std::all_of(cpuHistory->end() - kSustainedReadings, cpuHistory->end(),
                                       [](double v) { return v >= kBusyPercent; });
    return sustained ? Reading::notice : Reading::calm;
}

Reading heat(const std::optional<qint64>& thermal, const std::optional<double>& temp) {
    Reading byState = Reading::calm;
    // A thermal state of 2 or more is harm and 1 is notice; 0 or an absent state stays calm.
    if (thermal && *thermal >= 2)
        byState = Reading::harm;
    else if (thermal && *thermal == 1)
        byState = Reading::notice;
    Reading byTemperature = Reading::calm;
    if (temp && *temp >= 110)
        byTemperature = Reading::harm;
    else if (temp && *temp >= 95)
        byTemperature = Reading::notice;
    // The worse level wins, so thermal 1 with 112 °C gives harm.
    return std::max(byState, byTemperature);
}

Reading swap(const std::optional<bool>& memoryCritical, qint64 pressure, double total,
             const std::optional<QString>& load, const std::optional<double>& swapUsed) {
    // Any of the three hard signals gives harm before the swap share is checked.
    if (memoryCritical.value_or(false)) return Reading::harm;
    if (pressure > 3) return Reading::harm;
    if (load && macLoadFromRaw(*load) == MacLoad::exhausted) return Reading::harm;
    // The snapshot carries no swap size, so the share is of the installed memory.
    if (pressure >= 2 && total > 0 && swapUsed.value_or(0) / total >= 0.25) return Reading::notice;
    // Calm also covers pressure 2 or 3 with swap under a quarter of the total, such as 3.9 of 16
    // GiB; a zero total never gives notice.
    return Reading::calm;
}

// Only the fixed form YYYY-MM-DDTHH:MM:SS with Z or a ±HH:MM offset is accepted, so fractional
// seconds are rejected.
std::optional<QDateTime> parseTimestamp(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|[+-]["
                       "0-9]{2}:[0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    auto number = [&](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    // QDate rejects impossible days such as February 30, and the time fields are bounded here
    // because the pattern fixes only their digit counts.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    int offset = 0;
    const QStringView zone = m.capturedView(7);
    if (zone != u"Z") {
        const int zh = zone.mid(1, 2).toInt(), zm = zone.mid(4, 2).toInt();
        if (zh > 23 || zm > 59) return std::nullopt;
        // The offset is in seconds and negative for a minus sign, so -05:30 gives -19800.
        offset = (zh * 60 + zm) * 60 * (zone[0] == u'-' ? -1 : 1);
    }
    QDateTime at(date, QTime(hour, minute, second), Qt::UTC);
    // Subtracting the offset gives UTC, so 12:00:00+02:00 becomes 10:00:00Z.
    return at.addSecs(-offset);
}

bool isSilent(const std::optional<QString>& ts, const QDateTime& now) {
    // An absent or unparsable timestamp never counts as silent.
    if (!ts) return false;
    const std::optional<QDateTime> at = parseTimestamp(*ts);
    if (!at) return false;
    // Silence is strictly over 90 s, so exactly 90000 ms still counts as live, and a future ts
    // gives a negative gap.
    return at->msecsTo(now) > kSilentMilliseconds;
}

} // namespace Readings
