/*
 * Builds the tab strip's buttons and decides which tabs carry an attention dot. The inputs are
 * read from the app model and an optional machine status, and observe reports when the model's
 * part of those inputs may change.
 */
#include "ui/panel/model/PanelTabsModel.h"

#include "app/AppModel.h"
#include "explain/DiagnosisEngine.h"
#include "record/MachineStatus.h"
#include "ui/panel/model/PanelIssueRowModel.h"

PanelTabsModel PanelTabsModel::make(PanelTab selected, const std::set<PanelTab>& dots) {
    PanelTabsModel m;
    for (PanelTab tab : allPanelTabs) {
        Button b;
        b.tab = tab;
        b.title = panelTabTitle(tab);
        b.selected = tab == selected;
        b.weight = b.selected ? FontWeight::semibold : FontWeight::regular;
        // A selected button keeps Button's default colour, and only unselected ones are dimmed.
        if (!b.selected) b.color = PaletteColor::moonText;
        // A dot is never drawn on the selected tab, even when it is in `dots`.
        b.dot = !b.selected && dots.count(tab) > 0;
        m.buttons.push_back(b);
    }
    return m;
}

std::set<PanelTab> PanelTabsModel::dots(const DotInputs& in) {
    std::set<PanelTab> out;
    if (in.serverStrained) out.insert(PanelTab::developer);
    // An active diagnosis lowers the threshold. With one setup issue and no diagnosis there is no
    // dot on the machine tab, and a second issue lights it.
    if (in.setupIssues >= (in.diagnosisActive ? 1 : 2)) out.insert(PanelTab::mac);
    return out;
}

bool PanelTabsModel::serverStrained(const std::optional<MachineStatus>& status) {
    // Any missing level, whether the status, its agent kit or its server list, counts as no
    // strain.
    if (!status || !status->agentkit || !status->agentkit->servers) return false;
    for (const DevServerInfo& server : *status->agentkit->servers)
        if (server.strain()) return true;
    return false;
}

PanelTabsModel::DotInputs PanelTabsModel::inputs(const AppModel& model,
                                                 const std::optional<MachineStatus>& status) {
    DotInputs in;
    in.serverStrained = serverStrained(status);
    // The count is taken after dismissed issues are removed, so hidden issues never light the dot.
    in.setupIssues = int(PanelIssueRowModel::current(model).size());
    in.diagnosisActive = model.diagnosis().activeSentence().has_value();
    return in;
}

std::set<PanelTab> PanelTabsModel::dots(const AppModel& model,
                                        const std::optional<MachineStatus>& status) {
    return dots(inputs(model, status));
}

// This watches only what comes from the model, the issues and the diagnosis sentence. Server
// strain reaches dots through the status argument instead.
void PanelTabsModel::observe(const AppModel& model, QObject* context,
                             const std::function<void()>& changed) {
    PanelIssueRowModel::observe(model, context, changed);
    QObject::connect(&model.diagnosis(), &DiagnosisEngine::activeSentenceChanged, context, changed);
}
