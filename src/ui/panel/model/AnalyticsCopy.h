#pragma once
// The words of the analytics notice, question, settings rows and log, and which of the two
// panel cards applies.

#include <QString>

class Analytics;

namespace AnalyticsCopy {

// "Tolvenor counts installs and each day it runs: ..." with the product's name.
const QString& count();
// What the details tier shares, for the question card and the settings switch.
const QString& details();

// The card at the top of the panel's body: the notice while it is not acknowledged and
// counting is on, else the question while one is pending, else none.
enum class Card { none, notice, ask };
Card card(const Analytics& analytics);

} // namespace AnalyticsCopy
