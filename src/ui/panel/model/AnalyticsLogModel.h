#pragma once
// What the log sheet lists: every waiting event (newest first), then every sent one (newest
// first), each with its name, its timestamp or "waiting", and its JSON; or the empty line.

#include "analytics/Analytics.h"

#include <vector>

struct AnalyticsLogModel {
    struct Row {
        QString id;
        QString name;
        QString trailing; // the event's own time when sent, "waiting" while queued
        QString json;
        bool operator==(const Row&) const = default;
    };

    QString title = QStringLiteral("What's sent");
    QString caption =
        QStringLiteral("Every message, as it left this computer. The last 50 are kept, here only.");
    QString empty = QStringLiteral("Nothing has been sent.");
    QString done = QStringLiteral("Done");
    std::vector<Row> rows;

    bool operator==(const AnalyticsLogModel&) const = default;

    static AnalyticsLogModel make(const std::vector<Analytics::Entry>& entries);
};
