#pragma once
// One process of a memory culprit made of several.

#include "record/Wire.h"

struct CauseMember {
    QString name{};
    double gb = 0;                  // GiB, one decimal
    std::optional<QString> where{}; // the checkout or folder it works in
    std::optional<QString> branch{};
    std::optional<qint64> port{}; // when it is a dev server
    std::optional<qint64> pid{};

    static auto fields() {
        return std::tuple{
            Wire::field("name", &CauseMember::name),   Wire::field("gb", &CauseMember::gb),
            Wire::field("where", &CauseMember::where), Wire::field("branch", &CauseMember::branch),
            Wire::field("port", &CauseMember::port),   Wire::field("pid", &CauseMember::pid)};
    }
    TOLVENOR_WIRE_RECORD(CauseMember)
};
