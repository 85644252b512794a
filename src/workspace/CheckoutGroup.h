#pragma once
// Dev servers of one checkout in the Running list, under one heading.

#include "record/DevServerInfo.h"

#include <optional>
#include <QString>
#include <vector>

struct CheckoutGroup {
    // Those of the first server.
    std::optional<QString> project;
    std::optional<QString> checkout;
    std::optional<QString> branch;
    std::vector<DevServerInfo> servers; // at least one

    // "shop · main checkout", "shop · feat/x · main checkout", "shop · fix", "shop · shop-x";
    // without a project, the first server's folder.
    QString title() const;

    bool operator==(const CheckoutGroup&) const = default;
};
