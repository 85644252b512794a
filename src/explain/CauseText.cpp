/*
 * Builds the culprit's two texts from a CauseInfo: its reason tags pick between the memory form
 * and the CPU form. The CPU amount is first rounded half away from zero, then worded as whole
 * cores or as a percent of one core.
 */
#include "explain/CauseText.h"

#include "platform/Format.h"
#include "explain/CFormat.h"
#include "record/CauseInfo.h"

#include <algorithm>
#include <cmath>
#include <QStringList>

namespace {

bool has(const CauseInfo& cause, const char* reason) {
    const QString r = QString::fromLatin1(reason);
    return std::find(cause.reasons.begin(), cause.reasons.end(), r) != cause.reasons.end();
}

// Halves away from zero; a value that is not a number counts as none.
int64_t rounded(double v) {
    return std::isfinite(v) ? int64_t(std::llround(v)) : 0;
}

} // namespace

namespace CauseText {

QString title(const CauseInfo& cause) {
    if (has(cause, "memory") && cause.count && *cause.count > 1)
        return cause.name + QStringLiteral(" \u00d7") + QString::number(*cause.count);
    return cause.name;
}

QString detail(const CauseInfo& cause) {
    if (has(cause, "memory") && cause.gb)
        return CFormat::fixed(*cause.gb, 0) + QStringLiteral(" GB \u00b7 memory");
    // A non-finite core count counts as zero. For example, 1.6 cores rounds to 2 ("~2 cores"),
    // 0.404 becomes 40 ("40% of a core"), and 0.999 stays below 1 but rounds to "100% of a core".
    const double cores = std::isfinite(cause.cores) ? cause.cores : 0;
    const QString amount =
        cores >= 1 ? QStringLiteral("~") + plural(rounded(cores), QStringLiteral("core"))
                   : QString::number(rounded(cores * 100)) + QStringLiteral("% of a core");
    QStringList tags;
    // Heat wins over busy, so at most one of the two appears, and "on battery" always comes after
    // it.
    if (has(cause, "heat"))
        tags << QStringLiteral("warming it");
    else if (has(cause, "busy"))
        tags << QStringLiteral("keeping it busy");
    if (has(cause, "battery")) tags << QStringLiteral("on battery");
    if (tags.isEmpty()) return amount;
    return amount + QStringLiteral(" \u00b7 ") + tags.join(QStringLiteral(", "));
}

} // namespace CauseText
