#pragma once
// One line of a list of busy processes: icon, name, value text and a thin bar that shows the
// process's share next to the list's heaviest entry.

#include <optional>
#include <QString>

struct UsageRowModel {
    QString name;
    std::optional<QString> icon; // bundle identifier of the app whose icon is shown
    QString value;               // already formatted ("46% · 3.2 W")
    double fraction = 0;         // the bar's share of the full width; 1 or more fills it
    std::optional<QString> detail;

    bool operator==(const UsageRowModel&) const = default;

    // The bar's width on a track `track` wide: the share of the track, the whole track from 1
    // on, and never less than a 3-point sliver (a process at 0% still shows).
    static double barWidth(double track, double fraction);
};
