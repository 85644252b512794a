/*
 * Converts between tabs and their stored raw names, and gives the title a person reads, which
 * differs only for the machine tab.
 */
#include "ui/panel/model/PanelTab.h"

QString panelTabRawValue(PanelTab tab) {
    switch (tab) {
    case PanelTab::now:
        return QStringLiteral("Now");
    case PanelTab::apps:
        return QStringLiteral("Apps");
    case PanelTab::developer:
        return QStringLiteral("Developer");
    case PanelTab::mac:
        return QStringLiteral("Mac");
    }
    // This is reached only for a value outside the enum, which gets an empty name.
    return {};
}

QString panelTabTitle(PanelTab tab) {
    if (tab == PanelTab::mac) return QStringLiteral("Computer");
    return panelTabRawValue(tab);
}

std::optional<PanelTab> panelTabFromRawValue(const QString& text) {
    // Scans every tab in order and returns the first whose raw name is equal to the text.
    for (PanelTab tab : allPanelTabs)
        if (panelTabRawValue(tab) == text) return tab;
    return std::nullopt;
}
