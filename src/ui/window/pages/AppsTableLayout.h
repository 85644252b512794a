#pragma once
// Where the app table's columns stand in a row of a given width: the number columns at their
// ideal widths on the trailing side, the name column taking the rest (never below its
// minimum). The header and every row use it, so their columns line up.

#include "ui/window/pages/model/WindowAppsModel.h"

#include <QRect>

namespace AppsTableLayout {

// Space at the leading and trailing edges of a row and between two columns.
inline constexpr int sideInset = 10;
inline constexpr int columnGap = 8;

QRect column(WindowAppsModel::Column column, const QRect& row);
// The narrowest row that shows every column at its minimum.
int minimumWidth();

} // namespace AppsTableLayout
