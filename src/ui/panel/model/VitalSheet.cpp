/*
 * Builds the history sheet for one vital from a status snapshot. `make` first decides whether a
 * live request can be offered and whether the sheet is already live. It then keeps the processes
 * with CPU above zero, and fills the title, history, format, contributors and warning marks for
 * the chosen vital. CPU and temperature share that busy list, the CPU top history and the overall
 * averages; memory lists every process by size and gets no live request. The overload without a
 * time passes the current UTC time on.
 */
#include "ui/panel/model/VitalSheet.h"

#include "record/MachineStatus.h"

#include <algorithm>

namespace VitalSheet {
namespace {

// The first build whose command handler answers "/live".
constexpr qint64 kLiveBuild = 8;

// A missing history becomes an empty vector, so the sheet always gets a vector, possibly with no
// values.
std::vector<double> orEmpty(const std::optional<std::vector<double>>& history) {
    return history ? *history : std::vector<double>{};
}

} // namespace

QString temperatureIcon(const MachineStatus& m) {
    // When the thermal state is present it decides alone, even with a temperature of 120; only
    // without it does the temperature count, and a missing temperature gives the thermometer.
    const bool hot = m.thermal ? *m.thermal > 1 : (m.temp && *m.temp > 110);
    return hot ? QStringLiteral("flame.fill") : QStringLiteral("thermometer.variable");
}

VitalHistorySheetModel make(Vital vital, const MachineStatus& m, CommandSink send,
                            const QDateTime& now) {
    using Sheet = VitalHistorySheetModel;
    // The request needs a sink, a build of at least kLiveBuild and a snapshot that is not silent;
    // a build of 7, or none, leaves the action absent.
    const bool silent = m.isSilent(now);
    Sheet::Action liveRequest;
    if (send && m.build && *m.build >= kLiveBuild && !silent)
        liveRequest.run = [send] { send(QStringLiteral("/live")); };
    // Being live needs the snapshot's own live flag, a sink and no silence; the build number plays
    // no part here.
    const bool live = send && m.live.value_or(false) && !silent;

    const std::vector<ProcessRow> rows = ProcessRow::rows(m);
    std::vector<ProcessRow> busy;
    // Only rows with a known CPU above 0 are kept, so the sort below can dereference `cpu`; the
    // stable sort keeps the snapshot's order among equal values.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(busy),
                 [](const ProcessRow& r) { return r.cpu && *r.cpu > 0; });
    std::stable_sort(busy.begin(), busy.end(),
                     [](const ProcessRow& a, const ProcessRow& b) { return *a.cpu > *b.cpu; });

    Sheet s;
    s.color = PaletteColor::moonlight;
    s.secondsPerSample = 15;
    switch (vital) {
    case Vital::cpu:
        s.title = QStringLiteral("CPU");
        s.icon = QStringLiteral("cpu");
        s.values = orEmpty(m.cpuHistory);
        s.format = Sheet::Format::percent;
        s.contributors = busy;
        s.contributorsTitle = QStringLiteral("Using the most CPU now");
        s.topHistory = m.cpuTop;
        s.overall = m.cpuOverHistory();
        s.icons = m.usageIcons();
        s.askLive = liveRequest;
        s.isLive = live;
        // The value is copied whenever a sink exists and the snapshot says live; the silence check
        // applies only to `isLive`.
        if (send && m.live.value_or(false)) s.liveValue = m.cpu;
        // The label uses the sheet's own `formatted`, so `format` must already be percent when it
        // is built.
        s.marks = {
            {85, Reading::notice,
             QStringLiteral("flat out (") + s.formatted(85) + QStringLiteral(" for 15 min)")}};
        break;
    case Vital::memory: {
        s.title = QStringLiteral("Memory");
        s.icon = QStringLiteral("memorychip");
        s.values = orEmpty(m.ramHistory);
        s.format = Sheet::Format::gigabytes;
        std::vector<ProcessRow> heavy = rows;
        std::stable_sort(heavy.begin(), heavy.end(),
                         [](const ProcessRow& a, const ProcessRow& b) { return a.gb > b.gb; });
        s.contributors = std::move(heavy);
        s.contributorsTitle =
            m.memoryIncludesSwap()
                ? QStringLiteral("Using the most memory now · includes memory moved to swap")
                : QStringLiteral("Using the most memory now");
        // Memory's only warning level sits at the machine's total memory.
        s.marks = {{m.ram.total, Reading::harm, QStringLiteral("all its memory")}};
        break;
    }
    case Vital::temperature:
        s.title = QStringLiteral("Temperature");
        s.icon = temperatureIcon(m);
        s.values = orEmpty(m.tempHistory);
        s.format = Sheet::Format::degrees;
        s.contributors = busy;
        s.contributorsTitle = QStringLiteral("What's heating it now");
        s.topHistory = m.cpuTop;
        s.overall = m.cpuOverHistory();
        s.icons = m.usageIcons();
        s.askLive = liveRequest;
        s.isLive = live;
        s.marks = {{95, Reading::notice, QStringLiteral("warm")},
                   {110, Reading::harm, QStringLiteral("too hot")}};
        break;
    }
    return s;
}

VitalHistorySheetModel make(Vital vital, const MachineStatus& machine, CommandSink send) {
    // The current moment in UTC decides silence.
    return make(vital, machine, std::move(send), QDateTime::currentDateTimeUtc());
}

} // namespace VitalSheet
