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

} // namespace LongWords
