#pragma once
// The "Running" card of the Developer tab: a header with the number of servers and services
// (and a mark when a server shows strain), the dev servers grouped under the checkout they
// serve, then the background services with like ones folded into one row.

#include "record/AgentKit.h"
#include "ui/panel/model/PanelServerRowModel.h"
#include "ui/panel/model/PanelServiceRowModel.h"

#include <QString>
#include <vector>

struct PanelRunningModel {
    struct Group {
        QString title; // one line, cut in the middle when long
        std::vector<PanelServerRowModel> rows;
        bool operator==(const Group&) const = default;
    };

    QString symbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
    QString title = QStringLiteral("Running");
    // Every server and every background service, folded ones counted one by one. Nothing is
    // drawn at 0.
    qint64 count = 0;
    bool strained = false; // some server shows strain
    QString strainSymbol = QStringLiteral("exclamationmark.circle.fill");
    std::vector<Group> groups;
    QString backgroundTitle = QStringLiteral("Background");
    std::vector<PanelServiceRowModel> background; // no heading when empty

    bool operator==(const PanelRunningModel&) const = default;

    bool drawn() const { return count > 0; }
    QString countText() const { return QString::number(count); }

    static PanelRunningModel make(const AgentKit& kit);
};
