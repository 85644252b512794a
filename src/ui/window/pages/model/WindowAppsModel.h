#pragma once
// The main window's Apps page: the snapshot's app and process rows, narrowed by the search
// text and put in the table's sort order, the heading's count, the cells of each row, and what
// the page shows instead of a table when there is nothing to list.

#include "record/MachineStatus.h"
#include "ui/panel/model/PaletteColor.h"
#include "ui/window/pages/model/AppTableRow.h"
#include "ui/window/pages/model/PageHeading.h"

#include <optional>
#include <QString>
#include <vector>

struct WindowAppsModel {
    enum class Column { name, cpu, memory, processes };

    // The table's order: one column, either way. A new page starts with CPU, highest first.
    struct SortOrder {
        Column column = Column::cpu;
        bool ascending = false;
        bool operator==(const SortOrder&) const = default;

        // A click on a column's header: a new column sorts ascending, the same one reverses.
        SortOrder clicked(Column header) const;
    };

    // What one row shows in the four columns.
    struct Cells {
        QString title;
        std::optional<QString> subtitle;      // also its tooltip, as it is cut in the middle
        QString cpuText;                      // "-" without a reading
        std::optional<PaletteColor> cpuColor; // glow past one full core; none: the text colour
        QString memoryText;
        QString processesText;
        bool operator==(const Cells&) const = default;
    };

    struct ColumnSpec {
        Column column;
        QString title;
        int minimum, ideal;
        std::optional<int> maximum;
    };

    PageHeading heading{QStringLiteral("Apps"), std::nullopt};
    QString searchPlaceholder = QStringLiteral("Search apps");
    bool table = false;           // the table, even an empty one
    std::optional<QString> quiet; // the line shown instead of the table
    std::vector<AppTableRow> rows;

    bool operator==(const WindowAppsModel&) const = default;

    static WindowAppsModel make(const std::optional<MachineStatus>& status, const QString& query,
                                const SortOrder& order);

    // The query without the spaces and tabs around it (line breaks stay).
    static QString trimmedQuery(const QString& query);
    // Whether the row's title, a member's name, its tool, its package or its place contains
    // `needle` in any letter case; an empty needle matches every row.
    static bool matches(const ProcessRow& row, const QString& needle);
    // Sorts in place; rows that compare equal keep their order.
    static void sort(std::vector<AppTableRow>& rows, const SortOrder& order);
    static Cells cells(const ProcessRow& row);

    // The table's columns in order, with their widths in points.
    static const std::vector<ColumnSpec>& columns();
};
