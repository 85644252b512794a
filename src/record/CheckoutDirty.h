#pragma once
// The count of uncommitted files of one checkout.

#include "record/Wire.h"

struct CheckoutDirty {
    QString project{};
    QString checkout{}; // "main" or the worktree's folder name
    qint64 dirty = 0;

    static auto fields() {
        return std::tuple{Wire::field("project", &CheckoutDirty::project),
                          Wire::field("checkout", &CheckoutDirty::checkout),
                          Wire::field("dirty", &CheckoutDirty::dirty)};
    }
    TOLVENOR_WIRE_RECORD(CheckoutDirty)
};
