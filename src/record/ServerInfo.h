#pragma once
// One listening server inside a worktree.

#include "record/Wire.h"

struct ServerInfo {
    QString label{}; // the name of its tool
    qint64 port = 0;

    static auto fields() {
        return std::tuple{Wire::field("label", &ServerInfo::label),
                          Wire::field("port", &ServerInfo::port)};
    }
    TOLVENOR_WIRE_RECORD(ServerInfo)
};
