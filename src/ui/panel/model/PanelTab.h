#pragma once
// The four pages of the panel (and of the main window's sidebar), in their order. A tab's raw
// value names it to the panel probe and in stored state; its title is what a person reads.

#include <array>
#include <optional>
#include <QString>

enum class PanelTab { now, apps, developer, mac };

inline constexpr std::array<PanelTab, 4> allPanelTabs{PanelTab::now, PanelTab::apps,
                                                      PanelTab::developer, PanelTab::mac};

// "Now", "Apps", "Developer", "Mac".
QString panelTabRawValue(PanelTab tab);
// "Now", "Apps", "Developer", "Computer": the machine's page is named for what it is here.
QString panelTabTitle(PanelTab tab);
// The tab whose raw value is exactly `text` (case counts); none for any other text.
std::optional<PanelTab> panelTabFromRawValue(const QString& text);
