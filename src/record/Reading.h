#pragma once
// How a vital sign stands at a glance (fine, worth a look, hurting the machine), and the rules
// that read those levels and the snapshot's staleness from a status snapshot alone.

#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

// Ordered by raw value, so the built-in comparisons read "calm < notice < harm"; std::hash
// hashes it by case.
enum class Reading { calm = 0, notice = 1, harm = 2 };

// The level for 0, 1 or 2; absent for any other number.
std::optional<Reading> readingFromRaw(qint64 raw);

namespace Readings {

// Fifteen minutes of sustained load: the last 60 readings all at 85 or more gives notice.
// Never harm.
Reading cpu(const std::optional<std::vector<double>>& cpuHistory);

// The higher of the thermal state's level and the temperature's level.
Reading heat(const std::optional<qint64>& thermal, const std::optional<double>& temp);

// Memory: critical flags, critical pressure or the word "exhausted" give harm; under pressure,
// swap of a quarter of the installed memory or more gives notice.
Reading swap(const std::optional<bool>& memoryCritical, qint64 pressure, double total,
             const std::optional<QString>& load, const std::optional<double>& swapUsed);

// A time in the one form the snapshot writes: an internet date-time with a full date, a full
// time with colons and a zone ("Z" or "+hh:mm"), and no fractional seconds. Qt's own ISO
// reader is laxer (fractions, no zone, a space for the "T", out-of-range fields wrapped), so
// this one is written out.
std::optional<QDateTime> parseTimestamp(const QString& text);

// More than 90 seconds between `ts` and `now`; false without a readable `ts` or when it lies
// in the future.
bool isSilent(const std::optional<QString>& ts, const QDateTime& now);

} // namespace Readings
