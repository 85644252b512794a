#pragma once
// A titled card of jobs: the first four rows, or eight while expanded, and a footer that says
// how many more there are or offers to show fewer. Jobs past the eighth are never listed.

#include "ui/panel/model/PanelJobRowModel.h"

#include <optional>
#include <vector>

struct PanelJobsModel {
    QString title;
    std::vector<PanelJobRowModel> rows; // none: the list draws nothing at all
    std::optional<QString> footer;      // "3 more" or "Show fewer"

    bool operator==(const PanelJobsModel&) const = default;

    // `jobs` in the order given; `showAll` is whether the list is expanded.
    static PanelJobsModel make(const std::vector<Job>& jobs, const QString& title, bool showAll,
                               const QDateTime& now);

    static constexpr int collapsedLimit = 4;
    static constexpr int expandedLimit = 8;
};
