#include "ui/window/pages/model/AppTableRow.h"

#include <unordered_map>
#include <unordered_set>

std::vector<AppTableRow> AppTableRow::rows(const std::vector<ProcessRow>& rows) {
    std::vector<AppTableRow> out;
    out.reserve(rows.size());
    std::unordered_map<QString, int> repeats; // further rows seen per identity
    std::unordered_set<QString> taken;
    for (const ProcessRow& row : rows) {
        const QString base = row.id();
        QString id = base;
        // A title may itself end in "#1", so a numbered identity can already be taken: the
        // number then moves on until it names no other row.
        if (taken.count(id)) {
            int& n = repeats[base];
            do {
                id = base + u'#' + QString::number(++n);
            } while (taken.count(id));
        }
        taken.insert(id);
        out.push_back({std::move(id), row});
    }
    return out;
}
