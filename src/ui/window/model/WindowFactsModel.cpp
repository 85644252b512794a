/*
 * Turns a machine snapshot into the Now page's fact strip. Swap is always shown, fans are shown
 * when there is a fan reading, and free disk space is shown when a usable value exists. Each fact
 * carries a reading level, which the two colour helpers map to palette colours.
 */
#include "ui/window/model/WindowFactsModel.h"

#include "record/MachineStatus.h"

#include <cmath>

namespace {

// A size that can be shown: a broken reading (not a number, or below zero) counts as none.
std::optional<double> usable(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
    return value;
}

} // namespace

WindowFactsModel WindowFactsModel::make(const MachineStatus& status, const QLocale& locale) {
    WindowFactsModel m;

    // A missing or broken swap value reads as 0 and becomes "No swap in use". Its level still
    // comes from status.swapReading().
    const double swap = usable(status.swapUsed).value_or(0);
    m.facts.push_back({QStringLiteral("memorychip"),
                       swap > 0 ? QString::asprintf("%.1f GB swap in use", swap)
                                : QStringLiteral("No swap in use"),
                       status.swapReading()});

    if (status.fan) {
        const FanInfo& fan = *status.fan;
        // Any speed under 1, such as 0.4, is shown as stopped.
        const QString text = fan.rpm < 1
                                 ? QStringLiteral("Fans stopped")
                                 : QStringLiteral("Fans at %1 rpm").arg(locale.toString(fan.rpm));
        // NaN compares false, so an unreadable load stays calm.
        const Reading reading = fan.load >= fanNoticeLoad ? Reading::notice : Reading::calm;
        m.facts.push_back({QStringLiteral("fanblades"), text, reading});
    }

    if (const auto free = usable(status.diskFree)) {
        // The total is added only when it too is usable, so a broken total leaves "30 GB free on
        // disk".
        QString text = QString::asprintf("%.0f GB free", *free);
        if (const auto total = usable(status.diskTotal))
            text += QString::asprintf(" of %.0f GB", *total);
        text += QStringLiteral(" on disk");
        // With 8 GB free the level is harm, with 20 it is notice, and with 30 it is calm; exactly
        // 10 still counts as harm.
        const Reading reading = *free <= diskHarmGB     ? Reading::harm
                                : *free <= diskNoticeGB ? Reading::notice
                                                        : Reading::calm;
        m.facts.push_back({QStringLiteral("internaldrive"), text, reading});
    }
    return m;
}

PaletteColor WindowFactsModel::iconColor(Reading reading) {
    return paletteColorFor(reading);
}

std::optional<PaletteColor> WindowFactsModel::textColor(Reading reading) {
    // A calm fact gets no colour, so its text keeps the default text colour.
    if (reading == Reading::calm) return std::nullopt;
    return iconColor(reading);
}
