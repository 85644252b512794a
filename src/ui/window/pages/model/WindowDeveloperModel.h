#pragma once
// The main window's Developer page: the dev servers in the server table grouped by checkout,
// the background services and CI runners with like ones folded into one row, every visible
// job, and a quiet line when there is none of the three.

#include "jobs/Job.h"
#include "record/MachineStatus.h"
#include "ui/panel/model/PanelJobRowModel.h"
#include "ui/panel/model/PanelServiceRowModel.h"
#include "ui/window/pages/model/PageHeading.h"
#include "workspace/CheckoutGroup.h"

#include <optional>
#include <QDateTime>
#include <QString>
#include <vector>

struct WindowDeveloperModel {
    struct Servers {
        PageHeading heading; // counts the servers
        std::vector<CheckoutGroup> groups;
        bool operator==(const Servers&) const = default;
    };
    // A card of rows with a divider between each two.
    template <class RowModel> struct Card {
        PageHeading heading;
        std::vector<RowModel> rows;
        qreal dividerInset = 0;
        bool operator==(const Card&) const = default;
        size_t dividers() const { return rows.empty() ? 0 : rows.size() - 1; }
    };

    std::optional<Servers> servers;
    // Counts the services before like ones are folded, so it can be larger than the rows.
    std::optional<Card<PanelServiceRowModel>> background;
    std::optional<Card<PanelJobRowModel>> jobs; // every visible job, without a limit
    std::optional<QString> quiet;

    bool operator==(const WindowDeveloperModel&) const = default;

    // `jobs` is the registry's visible list, in its order.
    static WindowDeveloperModel make(const std::optional<MachineStatus>& status,
                                     const std::vector<Job>& jobs, const QDateTime& now);

    static constexpr qreal backgroundInset = 43;
    static constexpr qreal jobInset = 36;
    static constexpr qreal cardRadius = 10;
};
