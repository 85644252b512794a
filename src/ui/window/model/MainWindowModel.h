#pragma once
// What the main window shows around its page: the window title, the page in the detail column
// and the sidebar's four rows with their attention dots. The sidebar, the title and the page
// always agree, since all three come from the one selected section (none while no row is
// selected: the title is then the product's name and the Now page shows).

#include "ui/panel/model/PanelTab.h"

#include <optional>
#include <QString>
#include <set>
#include <vector>

struct MainWindowModel {
    struct Row {
        PanelTab tab = PanelTab::now;
        QString label;  // "Now", "Apps", "Developer", "Computer"
        QString symbol; // the label's symbol
        bool selected = false;
        bool dot = false; // a 6-point dot in glow at the row's trailing end
        bool operator==(const Row&) const = default;
    };

    QString title;
    PanelTab page = PanelTab::now; // the page the detail column shows
    std::vector<Row> sidebar;      // in the tabs' order

    bool operator==(const MainWindowModel&) const = default;

    // `dots` are the pages that want a look (PanelTabsModel::dots of the model and snapshot).
    static MainWindowModel make(std::optional<PanelTab> section, const std::set<PanelTab>& dots);

    // "Now", "Apps", "Developer", "Computer"; "Tolvenor" with no section.
    static QString titleFor(std::optional<PanelTab> section);
    static QString symbol(PanelTab tab);

    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 620;
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;
    static constexpr int sidebarMinimum = 150;
    static constexpr int sidebarIdeal = 170;
    static constexpr int sidebarMaximum = 240;
    static constexpr int dotSize = 6;
    // The snapshot is built again this long after the previous one was built.
    static constexpr int refreshIntervalMs = 5000;
};
