#pragma once
// What the two analytics cards share: the titled column with its wrapped text, on a card.

#include <QString>

class QHBoxLayout;
class QWidget;

namespace AnalyticsCardParts {

// Fills `card` with the card plate and a column of the "chart.bar" title and `text`; returns
// the (empty) row for the card's buttons.
QHBoxLayout* build(QWidget* card, const QString& title, const QString& text);

} // namespace AnalyticsCardParts
