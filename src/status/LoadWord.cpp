/*
 * Turns a Readings value into words with fixed thresholds and no state of its own. memoryCritical
 * is the base rule: loadState checks it first, and whyLines uses it to choose between its two
 * memory sentences. because names the CPU-heavy workloads that the load, heat and battery
 * sentences quote. culpritClause formats the memory culprit's tail, which whyLines asks for lazily
 * through its callback. The result therefore depends only on the readings, the workload list and
 * what that callback returns.
 */
#include "status/LoadWord.h"

#include "explain/CFormat.h"
#include "record/Rounding.h"

#include <QStringList>

namespace LoadWord {
namespace {

// kCritical and kWarning are memory-pressure levels; kFair is a thermal state, where 1 reads as
// warm and anything above it as throttled.
constexpr int32_t kCritical = 4;
constexpr int32_t kWarning = 2;
constexpr int kFair = 1;
// Eight readings 15 seconds apart: two minutes of sustained load.
constexpr size_t kBusyReadings = 8;
// A reading must be at or above this figure to count toward "busy"; a single reading of 84.9 among
// the last eight breaks the run.
constexpr double kBusyPercent = 85;

// Texts that the rules format as C does: a decimal point whatever the locale, and exact halves
// to even (Qt's own formatting rounds them away from zero).
QString fixed(double value, int decimals) {
    // Because halves go to even, fixed(2.5, 0) gives "2" and fixed(3.5, 0) gives "4".
    return CFormat::fixed(value, decimals);
}

} // namespace

bool memoryCritical(const Readings& r) {
    if (r.pressure == kCritical) return true;
    // Without a swap size or RAM size the swap test cannot apply, so only critical pressure can
    // make memory critical.
    if (r.swapTotalGB <= 0 || r.ramGB <= 0) return false;
    const double freeSwap = r.swapTotalGB - r.swapUsedGB;
    // The free-swap test alone is not enough. With 8 GB RAM and 2.9 of 3 GB swap used, 0.1 free is
    // under 0.24, and 2.9 reaches 2, so the result is true. With 64 GB RAM the used swap would
    // have to reach 16 GB.
    if (freeSwap < 0.08 * r.swapTotalGB) return r.swapUsedGB >= 0.25 * r.ramGB;
    return false;
}

// The rules are tried in a fixed order, and the first match wins. Critical memory says "squeezed"
// even on a throttled machine. Thermal above fair beats the swap rules, and "warm" is checked only
// after every squeeze rule.
std::optional<QString> loadState(const Readings& r) {
    if (memoryCritical(r)) return QStringLiteral("squeezed");
    if (r.thermal > kFair) return QStringLiteral("throttled");
    if (r.swapUsedGB >= 8) return QStringLiteral("squeezed");
    // Warning pressure alone is not enough; it needs at least 4 GB of swap in use as well.
    if (r.pressure == kWarning && r.swapUsedGB >= 4) return QStringLiteral("squeezed");
    if (r.thermal == kFair) return QStringLiteral("warm");
    // Only the last eight samples matter, and every one of them must reach 85. With fewer than
    // eight samples the machine is never "busy".
    if (r.cpuHistory.size() >= kBusyReadings) {
        bool busy = true;
        for (auto it = r.cpuHistory.end() - kBusyReadings; it != r.cpuHistory.end(); ++it)
            busy = busy && *it >= kBusyPercent;
        if (busy) return QStringLiteral("busy");
    }
    return std::nullopt;
}

std::optional<QString> because(const std::vector<Workload>& workloads, double minimum) {
    QStringList labels;
    for (const Workload& w : workloads) {
        // Written with a negation so that a NaN cpu, which fails every comparison, is skipped too.
        if (!(w.cpu >= minimum)) continue;
        // Workloads are taken in list order, not sorted by CPU. The percent is truncated, so 91.7
        // shows as "91%".
        labels << w.culpritLabel() + QStringLiteral(" (") +
                      QString::number(Rounding::truncated(w.cpu)) + QStringLiteral("%)");
        // Stops after the second label, so a third qualifying workload is never named.
        if (labels.size() == 2) break;
    }
    if (labels.isEmpty()) return std::nullopt;
    return labels.join(QStringLiteral(" and "));
}

QString culpritClause(const QString& phrase, int members, double gb) {
    // "holds" is used for a single member and "hold" for several. At 10 GB or more the figure has
    // no decimal, so 12.4 shows as "12 GB"; below that, 1.34 shows as "1.3 GB".
    return QStringLiteral(" · ") + phrase +
           (members < 2 ? QStringLiteral(" holds ") : QStringLiteral(" hold ")) +
           fixed(gb, gb >= 10 ? 0 : 1) + QStringLiteral(" GB");
}

std::map<QString, QString> whyLines(const Readings& r, const std::vector<Workload>& workloads,
                                    const std::function<QString()>& clause) {
    std::map<QString, QString> lines;
    // The load and heat sentences both use a 25 % floor, and both still get a line when no
    // workload reaches it. The battery sentence (floor 15 %) is left out entirely when nobody
    // qualifies.
    if (r.cpuPercent >= 60) {
        const auto phrase = because(workloads, 25);
        lines[QStringLiteral("load")] =
            phrase ? QStringLiteral("Busy because of ") + *phrase
                   : QStringLiteral("Busy, but no single process stands out");
    }
    // Thermal at or above fair produces a heat line, so throttled and critical states are
    // described as "Warm" as well.
    if (r.thermal >= kFair) {
        const auto phrase = because(workloads, 25);
        lines[QStringLiteral("heat")] =
            phrase ? QStringLiteral("Warm because of ") + *phrase
                   : QStringLiteral("Warm, but no single process stands out");
    }
    if (r.hasBattery && !r.onAC)
        if (const auto phrase = because(workloads, 15))
            lines[QStringLiteral("battery")] = QStringLiteral("Draining on battery: ") + *phrase;

    if (memoryCritical(r)) {
        // Swap figures are shown only when both are positive; otherwise the line says that
        // critical pressure was reported.
        const QString swap = r.swapUsedGB > 0 && r.swapTotalGB > 0
                                 ? QStringLiteral("swap ") + fixed(r.swapUsedGB, 0) +
                                       QStringLiteral(" of ") + fixed(r.swapTotalGB, 0) +
                                       QStringLiteral(" GB used")
                                 : QStringLiteral("the kernel reports critical pressure");
        lines[QStringLiteral("memory")] =
            QStringLiteral("Almost out of memory: ") + swap + (clause ? clause() : QString());
    } else if (r.swapUsedGB >= 8) {
        const QString used = fixed(r.swapUsedGB, 0);
        // Uptime is turned into whole days: 700 000 s is 8 days, so the sentence suggests a
        // restart and omits the culprit clause.
        const int64_t days = Rounding::truncated(r.uptimeSeconds / 86400);
        lines[QStringLiteral("memory")] =
            days < 7 ? QStringLiteral("Swapping ") + used +
                           QStringLiteral(" GB · memory is tight") + (clause ? clause() : QString())
                     : QStringLiteral("Swapping ") + used + QStringLiteral(" GB after ") +
                           QString::number(days) + QStringLiteral(" days up · a restart clears it");
    }
    return lines;
}

} // namespace LoadWord
