/*
 * Lays out one row's columns: number columns from the trailing edge at their ideal widths, the
 * name column taking what is left.
 */
#include "ui/window/pages/AppsTableLayout.h"

#include <algorithm>

QRect AppsTableLayout::column(WindowAppsModel::Column which, const QRect& row) {
    const auto& columns = WindowAppsModel::columns();
    // `right()` is the last pixel inside the rect, so one is added to get the edge just past it.
    int trailing = row.right() + 1 - sideInset;
    // The number columns from the trailing edge back.
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        // The walk stops at the name column, so the name column, and any column before it, ends up
        // with the leading rect below.
        if (it->column == WindowAppsModel::Column::name) break;
        const QRect rect(trailing - it->ideal, row.top(), it->ideal, row.height());
        if (it->column == which) return rect;
        trailing = rect.left() - columnGap;
    }
    const int left = row.left() + sideInset;
    // Held at its minimum, so on a narrow row the name cell can run under the number columns.
    const int width = std::max(trailing - left, columns.front().minimum);
    return QRect(left, row.top(), width, row.height());
}

int AppsTableLayout::minimumWidth() {
    int width = 2 * sideInset;
    for (const auto& c : WindowAppsModel::columns())
        width += (c.column == WindowAppsModel::Column::name ? c.minimum : c.ideal) + columnGap;
    // The loop adds one gap after the last column; it is taken back here.
    return width - columnGap;
}
