/*
 * Defines RunnerJob's JSON codec and builds the texts of its row. The title and where lines join
 * whichever parts are present with a middle dot, and outcome turns the runner's result word into a
 * short word and a colour name.
 */
#include "record/RunnerJob.h"

#include "platform/Format.h"
#include "record/WireCodec.h"

#include <algorithm>
#include <QStringList>

TOLVENOR_WIRE_CODEC(RunnerJob)

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString RunnerJob::titleLine() const {
    QStringList parts;
    if (workflow) parts << *workflow;
    parts << name;
    // A job started under a minute ago (0) still reads as one minute.
    if (startedMin) parts << Format::age(std::max<qint64>(*startedMin, 1));
    return parts.join(kSeparator);
}

QString RunnerJob::whereLine(const std::optional<QString>& step) const {
    QStringList parts;
    if (pr) parts << u'#' + QString::number(*pr);
    if (step) parts << *step;
    if (branch) parts << *branch;
    return parts.join(kSeparator);
}

RunnerJob::Outcome RunnerJob::outcome() const {
    const QString muted = QStringLiteral("moonText");
    if (!result) return {QStringLiteral("ended"), muted};
    if (*result == u"Succeeded") return {QStringLiteral("passed"), QStringLiteral("okGreen")};
    if (*result == u"Failed") return {QStringLiteral("failed"), QStringLiteral("alert")};
    // Both spellings of the runner's word give the same outcome.
    if (*result == u"Canceled" || *result == u"Cancelled")
        return {QStringLiteral("cancelled"), muted};
    // Any other word is shown lower-cased, in the muted colour.
    return {result->toLower(), muted};
}
