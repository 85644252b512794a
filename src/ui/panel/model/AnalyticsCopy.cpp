/*
 * Holds the consent texts, each built once on first use and returned by reference, and picks which
 * card to show from the analytics state.
 */
#include "ui/panel/model/AnalyticsCopy.h"

#include "analytics/Analytics.h"
#include "platform/Bundle.h"

namespace AnalyticsCopy {

const QString& count() {
    static const QString text =
        Bundle::name() +
        QStringLiteral(" counts installs and each day it runs: the app version, the Linux "
                       "distribution's version and chip type. ") +
        QStringLiteral("No id, no location, nothing about what you do. You can turn it off in "
                       "Settings.");
    return text;
}

const QString& details() {
    static const QString text = QStringLiteral(
        "Besides the anonymous count, share your computer's model, memory and which features "
        "are on. Never file names, folders, projects or what's running. Change it any time in "
        "Settings.");
    return text;
}

// The notice is checked first, so when both it and the ask apply, the notice wins.
Card card(const Analytics& analytics) {
    if (analytics.showsNotice()) return Card::notice;
    if (analytics.needsAsk()) return Card::ask;
    return Card::none;
}

} // namespace AnalyticsCopy
