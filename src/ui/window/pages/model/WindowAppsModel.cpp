/*
 * Turns a snapshot into the Apps page model. Rows get unique identities, are filtered by the
 * trimmed query, are sorted by the chosen column and are then counted for the heading. `cells` and
 * `columns` give what each row and column displays, apart from `make`. Without a snapshot only the
 * reading line is set, with no rows, count or table.
 */
#include "ui/window/pages/model/WindowAppsModel.h"

#include "process/Blanks.h"

#include "explain/CFormat.h"

#include <algorithm>

WindowAppsModel::SortOrder WindowAppsModel::SortOrder::clicked(Column header) const {
    // Example: from CPU descending, clicking CPU gives CPU ascending, while clicking Name gives
    // Name ascending.
    if (header == column) return {column, !ascending};
    return {header, true};
}

WindowAppsModel WindowAppsModel::make(const std::optional<MachineStatus>& status,
                                      const QString& query, const SortOrder& order) {
    WindowAppsModel m;
    if (!status) {
        m.quiet = QStringLiteral("Reading this computer\u2026");
        return m;
    }
    const QString needle = trimmedQuery(query);
    // Identities are assigned over all rows before filtering, so a row's "#n" suffix stays the
    // same whatever the search text is.
    for (AppTableRow& row : AppTableRow::rows(ProcessRow::rows(*status)))
        if (matches(row.row, needle)) m.rows.push_back(std::move(row));
    sort(m.rows, order);
    // The count is of the rows left after filtering.
    m.heading.count = qint64(m.rows.size());
    // An app list that is there but empty is still a table; only a snapshot with nothing at
    // all to list says so in words.
    m.table = status->apps.has_value() || !status->ram.top.empty();
    if (!m.table) m.quiet = QStringLiteral("Nothing busy right now");
    return m;
}

QString WindowAppsModel::trimmedQuery(const QString& query) {
    return Blanks::trimmed(query).toString();
}

bool WindowAppsModel::matches(const ProcessRow& row, const QString& needle) {
    if (needle.isEmpty()) return true;
    const auto has = [&](const QString& text) {
        return text.contains(needle, Qt::CaseInsensitive);
    };
    if (has(row.title)) return true;
    for (const QString& member : row.members)
        if (has(member)) return true;
    return (row.tool && has(*row.tool)) || (row.pkg && has(*row.pkg)) ||
           (row.place && has(*row.place));
}

namespace {

// Sorts by a key taken once per row, moving each row once: rows are large, keys are small.
template <class Key> void sortByKey(std::vector<AppTableRow>& rows, bool ascending, Key key) {
    using K = decltype(key(rows.front()));
    // Sorts (key, index) pairs instead of rows. The descending comparator swaps the arguments
    // instead of negating the test, so `stable_sort` still keeps rows with equal keys in their
    // original order either way.
    std::vector<std::pair<K, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(key(rows[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    std::vector<AppTableRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

} // namespace

void WindowAppsModel::sort(std::vector<AppTableRow>& rows, const SortOrder& order) {
    if (rows.empty()) return;
    switch (order.column) {
    case Column::name:
        sortByKey(rows, order.ascending, [](const AppTableRow& r) { return r.nameKey(); });
        break;
    case Column::cpu:
        sortByKey(rows, order.ascending, [](const AppTableRow& r) { return r.cpuKey(); });
        break;
    case Column::memory:
        sortByKey(rows, order.ascending, [](const AppTableRow& r) { return r.row.gb; });
        break;
    case Column::processes:
        sortByKey(rows, order.ascending, [](const AppTableRow& r) { return r.row.procs; });
        break;
    }
}

WindowAppsModel::Cells WindowAppsModel::cells(const ProcessRow& row) {
    Cells c;
    c.title = row.title;
    c.subtitle = row.subtitle();
    // Without a reading the cell shows "-", matching the -1 sort key that puts such rows below
    // every reading.
    c.cpuText = row.cpu ? QString::number(*row.cpu) + u'%' : QStringLiteral("-");
    // More than one whole core.
    if (row.cpu && *row.cpu > 99) c.cpuColor = PaletteColor::glow;
    c.memoryText = CFormat::fixed(row.gb, 1) + QStringLiteral(" GB");
    c.processesText = QString::number(row.procs);
    return c;
}

const std::vector<WindowAppsModel::ColumnSpec>& WindowAppsModel::columns() {
    // Each spec gives the minimum, ideal and optional maximum width; only Name has no maximum.
    static const std::vector<ColumnSpec> list{
        {Column::name, QStringLiteral("Name"), 220, 380, std::nullopt},
        {Column::cpu, QStringLiteral("CPU"), 60, 70, 90},
        {Column::memory, QStringLiteral("Memory"), 70, 80, 100},
        {Column::processes, QStringLiteral("Processes"), 60, 70, 90},
    };
    return list;
}
