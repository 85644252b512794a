/*
 * Turns each analytics log entry into a display row, keeping the entries' order and each one's id,
 * name and JSON.
 */
#include "ui/panel/model/AnalyticsLogModel.h"

AnalyticsLogModel AnalyticsLogModel::make(const std::vector<Analytics::Entry>& entries) {
    AnalyticsLogModel m;
    m.rows.reserve(entries.size());
    for (const Analytics::Entry& e : entries)
        m.rows.push_back({e.id, e.name, e.sent ? e.time : QStringLiteral("waiting"), e.json});
    return m;
}
