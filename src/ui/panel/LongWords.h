#pragma once
// Text that comes from outside (a tool's name, a folder, a command) may hold one unbroken word
// of any length. Laid out whole, such a word is measured and broken over as many lines as it
// takes on every relayout, which for a few hundred kilobytes costs seconds of the main thread;
// cut to the line first, it costs what a short word does.

#include <QFontMetricsF>
#include <QString>

namespace LongWords {

// `text` with every unbreakable run (what lies between two places where a line may break, its
// trailing spaces aside) that is wider than `width` cut to fit it, with an ellipsis where it was
// cut: at its end, its start or its middle as `mode` says (Qt::ElideNone cuts at its end). Only
// as much of a long run is measured as could show, and most runs are not measured at all.
QString fitted(const QString& text, const QFontMetricsF& metrics, qreal width,
               Qt::TextElideMode mode);

// The character `breakable` puts in: it takes no room and marks a place where a line may end.
inline constexpr QChar softBreak{0x200B};

// `text` with a `softBreak` between the characters of every unbreakable run wider than `width`,
// so that a line breaker starts such a run where it stands and breaks it where the line ends,
// rather than moving it whole onto a line of its own. Runs are measured as `fitted` measures
// them; a run it has not cut first is measured whole.
QString breakable(const QString& text, const QFontMetricsF& metrics, qreal width);

} // namespace LongWords
