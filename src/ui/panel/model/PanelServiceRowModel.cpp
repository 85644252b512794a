/*
 * Builds one background-service row, standing for `count` like services. It shows the running job,
 * else the last job's outcome, else a detail or folder, tried in that order.
 */
#include "ui/panel/model/PanelServiceRowModel.h"

#include "platform/Format.h"

#include <algorithm>
#include <QStringList>

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

// The row leads with what the runner is doing, so the job's own name comes before its
// workflow here ("build · CI · 3m"); elsewhere the job's title line leads with the workflow.
QString jobTitleOf(const RunnerJob& job) {
    QStringList parts{job.name};
    if (job.workflow) parts << *job.workflow;
    // A start time under one minute is raised to 1 before Format::age, so a job just started is
    // not shown as aged 0.
    if (job.startedMin) parts << Format::age(std::max<qint64>(*job.startedMin, 1));
    return parts.join(kSeparator);
}

} // namespace

PanelServiceRowModel PanelServiceRowModel::make(const RunnerInfo& s, qint64 count) {
    PanelServiceRowModel m;
    // When the kind is absent, the logo is looked up by the service's name.
    m.logoKind = s.kind.value_or(s.name);
    m.name = s.name;
    // A single service gets no multiplier, and count 3 gives "×3".
    if (count >= 2) m.multiplier = u'\u00D7' + QString::number(count);
    // The branches follow the Status rule order: job, then lastJob, then a detail (even an empty
    // one), then a non-empty folder. With none of these, the status stays none.
    if (s.job) {
        m.status = Status::job;
        m.jobTitle = jobTitleOf(*s.job);
        m.jobWhere = s.job->whereLine(s.step);
    } else if (s.lastJob) {
        const RunnerJob::Outcome outcome = s.lastJob->outcome();
        m.status = Status::lastJob;
        m.lastLead = QStringLiteral("last: ") + s.lastJob->name + kSeparator;
        m.outcomeWord = outcome.word;
        m.outcomeColor = outcomeColorNamed(outcome.color);
        // Without an end time the tail stays empty, so the line ends after the outcome word.
        if (s.lastJob->endedMin) m.lastTail = kSeparator + Format::ago(*s.lastJob->endedMin);
    } else if (s.detail) {
        m.status = Status::detail;
        m.detail = *s.detail;
    } else if (!s.dir.isEmpty()) {
        m.status = Status::detail;
        m.detail = s.dir;
    }
    return m;
}

PaletteColor PanelServiceRowModel::outcomeColorNamed(const QString& name) {
    // Only these three colours can be named by an outcome. They are matched by their palette name,
    // and any other name falls back to moonText.
    for (PaletteColor c : {PaletteColor::okGreen, PaletteColor::alert, PaletteColor::glow})
        if (paletteColorName(c) == name) return c;
    return PaletteColor::moonText;
}
