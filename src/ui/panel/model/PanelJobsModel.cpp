/*
 * Cuts a job list to the rows that are shown and words the footer from how many more would fit in
 * the expanded list.
 */
#include "ui/panel/model/PanelJobsModel.h"

#include <algorithm>

PanelJobsModel PanelJobsModel::make(const std::vector<Job>& jobs, const QString& title,
                                    bool showAll, const QDateTime& now) {
    PanelJobsModel m;
    m.title = title;
    const int total = int(jobs.size());
    const int limit = showAll ? expandedLimit : collapsedLimit;
    // With 10 jobs collapsed, 4 rows are shown and the hidden count is min(10, 8) − 4 = 4, which
    // gives "4 more".
    const int shown = std::min(total, limit);
    // An empty list returns with no rows and no footer.
    if (shown == 0) return m;
    for (int i = 0; i < shown; ++i)
        m.rows.push_back(PanelJobRowModel::make(jobs[size_t(i)], now));
    const int hidden = std::min(total, expandedLimit) - shown;
    if (showAll)
        m.footer = QStringLiteral("Show fewer");
    else if (hidden > 0)
        m.footer = QString::number(hidden) + QStringLiteral(" more");
    return m;
}
