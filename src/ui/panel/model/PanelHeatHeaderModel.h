#pragma once
// The top of the heat popover: its title and, when the snapshot names a culprit, a small card
// with the culprit's logo (only for a tool of the logo table), its name, where it runs and
// what it does to the machine.

#include <optional>
#include <QString>

#include "record/CauseInfo.h"

struct PanelHeatHeaderModel {
    struct Culprit {
        std::optional<QString> logo; // a kind of the logo table, exactly
        QString name;
        std::optional<QString> place; // where it runs, else its folder
        QString detail;
        bool operator==(const Culprit&) const = default;
    };

    QString title = QStringLiteral("Why is it warm?");
    std::optional<Culprit> culprit;

    bool operator==(const PanelHeatHeaderModel&) const = default;

    static PanelHeatHeaderModel make(const std::optional<CauseInfo>& cause);
};
