#pragma once
// One row of the main window's server table: a dev server and the identity its row keeps
// across snapshots.

#include "record/DevServerInfo.h"

#include <QString>

struct ServerTableRow {
    DevServerInfo server;

    bool operator==(const ServerTableRow&) const = default;

    // The decimal pid; for a server without one, its kind, "|", its first port (0 without
    // one), "|" and its folder.
    QString id() const;
};
