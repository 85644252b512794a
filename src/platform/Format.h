#pragma once
// Short texts for counts and durations, shared by the panel, the windows, the snapshot and the
// phone. Decimal digits only: no grouping and no locale.

#include <cstdint>
#include <QString>

namespace Format {

// Seconds as "59s", "1m", "1m 1s" or "60m"; never uses hours.
QString seconds(int64_t seconds);

// An age in minutes as one whole unit: "59m", "47h", "2d" (days from 48 hours on).
QString age(int64_t minutes);

// The same as a relative phrase: "just now", "5m ago", "23h ago", "1d ago" (days from 24 hours).
QString ago(int64_t minutes);

// A span in whole minutes: "1m" .. "59m", then "1h 0m", "2h 5m"; never less than 1m (a
// fraction, a negative span or not a number reads "1m").
QString minutes(double seconds);

} // namespace Format

// A count and an English noun in the right number: "1 core", "2 cores", "2 classes".
QString plural(int64_t count, const QString& word);
