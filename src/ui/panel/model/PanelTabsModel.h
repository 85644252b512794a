#pragma once
// The tab bar under the panel's header: one button per tab, the selected one stressed, and a
// small dot on a tab where something worth a look waits that the person is not seeing now.

#include "ui/panel/model/PaletteColor.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/model/PanelTab.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

class AppModel;
class QObject;
struct MachineStatus;

struct PanelTabsModel {
    struct Button {
        PanelTab tab = PanelTab::now;
        QString title;
        bool selected = false;
        FontWeight weight = FontWeight::regular;
        std::optional<PaletteColor> color; // none: the default text colour
        bool dot = false;                  // drawn in glow
        bool operator==(const Button&) const = default;
    };

    // What the dots are decided from.
    struct DotInputs {
        bool serverStrained = false; // some dev server of the snapshot shows strain
        int setupIssues = 0;         // current setup issues, dismissed ones left out
        bool diagnosisActive = false;
        bool operator==(const DotInputs&) const = default;
    };

    std::vector<Button> buttons;

    bool operator==(const PanelTabsModel&) const = default;

    static PanelTabsModel make(PanelTab selected, const std::set<PanelTab>& dots);

    // Developer with a strained server; Mac with two setup issues, or one while a diagnosis
    // sentence is up (the Now tab then shows the sentence, not the issue). Never Now or Apps.
    static std::set<PanelTab> dots(const DotInputs& inputs);
    // Whether some dev server of the snapshot shows strain; never without a snapshot.
    static bool serverStrained(const std::optional<MachineStatus>& status);
    // The inputs from the snapshot, the model's setup checks and its diagnosis engine.
    static DotInputs inputs(const AppModel& model, const std::optional<MachineStatus>& status);
    static std::set<PanelTab> dots(const AppModel& model,
                                   const std::optional<MachineStatus>& status);
    // Calls `changed` whenever the model's part of the dots may have changed (the snapshot is
    // the caller's), for as long as `context` lives.
    static void observe(const AppModel& model, QObject* context,
                        const std::function<void()>& changed);
};
