#pragma once
// One row of the main window's app table: an app or process row of the snapshot with an
// identity that is unique within its list, and the keys its columns sort by.

#include "machine/ProcessRow.h"

#include <QString>
#include <vector>

struct AppTableRow {
    QString id;
    ProcessRow row;

    bool operator==(const AppTableRow&) const = default;

    // The lower-cased title.
    QString nameKey() const { return row.title.toLower(); }
    // The CPU percent; -1 without a reading, so such rows sort below every reading.
    int64_t cpuKey() const { return row.cpu.value_or(-1); }

    // The rows in their order. Two rows may share an identity (same title, icon and folder);
    // the first keeps it, the n-th further one gets "#n" after it.
    static std::vector<AppTableRow> rows(const std::vector<ProcessRow>& rows);
};
