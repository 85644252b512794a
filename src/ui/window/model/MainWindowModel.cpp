#include "ui/window/model/MainWindowModel.h"

MainWindowModel MainWindowModel::make(std::optional<PanelTab> section,
                                      const std::set<PanelTab>& dots) {
    MainWindowModel m;
    m.title = titleFor(section);
    m.page = section.value_or(PanelTab::now);
    for (PanelTab tab : allPanelTabs) {
        Row row;
        row.tab = tab;
        row.label = panelTabTitle(tab);
        row.symbol = symbol(tab);
        row.selected = section == tab;
        // Unlike the panel's tab bar, the selected row keeps its dot: the sidebar shows every
        // page at once, so the dot still says something there.
        row.dot = dots.count(tab) > 0;
        m.sidebar.push_back(row);
    }
    return m;
}

QString MainWindowModel::titleFor(std::optional<PanelTab> section) {
    return section ? panelTabTitle(*section) : QStringLiteral("Tolvenor");
}

QString MainWindowModel::symbol(PanelTab tab) {
    switch (tab) {
    case PanelTab::now:
        return QStringLiteral("gauge.with.dots.needle.33percent");
    case PanelTab::apps:
        return QStringLiteral("square.grid.2x2");
    case PanelTab::developer:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case PanelTab::mac:
        return QStringLiteral("laptopcomputer");
    }
    return {};
}
