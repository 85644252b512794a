#pragma once
// The one attention card at the top of the Now tab (and of the main window's Now page): the
// process the diagnosis engine caught keeping the CPU busy, with its logo, its sentence and a
// Dismiss button; else the most urgent setup problem as an issue row; else nothing at all.
// Either card carries the "+n" link to the other setup problems under the Mac tab.
//
// It draws what its view model says. Given the panel's snapshot and attached to the
// application model, it follows the diagnosis and the setup checks; Dismiss clears the
// engine's diagnosis (the engine still remembers the name, so it is not named again).

#include "record/MachineStatus.h"
#include "ui/panel/model/PanelAttentionModel.h"
#include "ui/panel/PanelCollapsible.h"
#include "ui/panel/model/PanelTab.h"

#include <optional>

class AppModel;
class DiagnosisEngine;
class PanelCard;
class PanelIssueRow;
class PanelLabel;
class PanelLink;
class QVBoxLayout;
class SymbolButton;
class SymbolView;
class ToolLogo;
class WhileShown;

class PanelAttention : public PanelCollapsible {
    Q_OBJECT
public:
    explicit PanelAttention(QWidget* parent = nullptr);

    void setModel(const PanelAttentionModel& model);
    const PanelAttentionModel& model() const { return view_; }

    // The panel's latest snapshot (none before the first): its culprit may give the logo.
    void setStatus(const std::optional<MachineStatus>& status);
    // Follows `app`'s diagnosis engine and setup checks from now on; called once, and `app`
    // outlives this view.
    void attach(AppModel& app);
    // The same with a diagnosis engine other than the model's own.
    void attach(AppModel& app, DiagnosisEngine& diagnosis);
    void refresh();

    SymbolButton* dismissButton() const { return dismiss_; }
    // The "+n" link of the card that shows; none when there is nothing more.
    PanelLink* moreLink() const;
    // The issue row while the issue card shows.
    PanelIssueRow* issueRow() const { return issueRow_; }

signals:
    void dismissPressed();
    // The "+n" link asks for the Mac tab.
    void tabPicked(PanelTab tab);
    // An issue's fix asks for the settings window.
    void settingsRequested();

private:
    PanelLink* makeMore(const PanelAttentionModel::More& more);

    PanelAttentionModel view_;
    std::optional<MachineStatus> status_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    DiagnosisEngine* diagnosis_ = nullptr;

    QVBoxLayout* column_;
    PanelCard* diagnosisCard_;
    ToolLogo* logo_;
    SymbolView* hourglass_;
    PanelLabel* sentence_;
    PanelLink* diagnosisMore_;
    SymbolButton* dismiss_;
    PanelCard* issueCard_ = nullptr;
    PanelIssueRow* issueRow_ = nullptr;
    PanelLink* issueMore_ = nullptr;
};
