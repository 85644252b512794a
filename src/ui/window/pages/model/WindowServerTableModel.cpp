/*
 * Builds the server table's sections, rows and fixed height from the checkout groups and the
 * identity that has an open stop question.
 */
#include "ui/window/pages/model/WindowServerTableModel.h"

#include <algorithm>

WindowServerTableModel WindowServerTableModel::make(const std::vector<CheckoutGroup>& groups,
                                                    const std::optional<QString>& confirming) {
    WindowServerTableModel m;
    int servers = 0;
    for (const CheckoutGroup& group : groups) {
        Section section{group.title(), {}};
        for (const DevServerInfo& s : group.servers) {
            Row row;
            row.id = ServerTableRow{s}.id();
            row.server = PanelServerRowModel::make(s);
            // Matching by identity rather than position lets the question follow its server across
            // snapshots.
            row.confirming = confirming && *confirming == row.id;
            if (row.confirming) {
                row.folderText = confirmText;
                // While asking, the folder cell shows the confirm text, and its help reads the
                // question, a space, the detail and a period.
                row.folderHelp = row.server.stopQuestion + u' ' + row.server.stopDetail + u'.';
            } else {
                // Inside a project the folder below the checkout's root says enough.
                row.folderText = s.project ? s.subdir.value_or(QString()) : s.dir;
                row.folderHelp = row.folderText;
            }
            section.rows.push_back(std::move(row));
            ++servers;
        }
        m.sections.push_back(std::move(section));
    }
    m.height = heightOf(int(groups.size()), servers);
    return m;
}

// Example: 2 groups with 3 servers give headerHeight + 2 sectionHeight + 1 sectionGap + 3
// rowHeight + bottom; with no groups the gap term is clamped to zero.
int WindowServerTableModel::heightOf(int groups, int servers) {
    return headerHeight + sectionHeight * groups + sectionGap * std::max(groups - 1, 0) +
           rowHeight * servers + bottom;
}
