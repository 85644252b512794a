#pragma once
// Every current setup problem, dismissed kinds left out, in one card in the setup checks'
// order, with a divider between rows; nothing at all when there is none. Attached to the
// application model it follows the setup checks and the services they read, and runs fixes
// and dismissals; a fix that opens the settings window asks for it through
// `settingsRequested`, which whoever places the card connects to the window router.

#include "ui/panel/PanelCollapsible.h"
#include "ui/panel/model/PanelIssueRowModel.h"

#include <vector>

class AppModel;
class PanelIssueRow;
class QVBoxLayout;
class WhileShown;

class SetupIssuesCard : public PanelCollapsible {
    Q_OBJECT
public:
    explicit SetupIssuesCard(QWidget* parent = nullptr);

    void setModel(const std::vector<PanelIssueRowModel>& rows);
    const std::vector<PanelIssueRowModel>& model() const { return view_; }
    const std::vector<PanelIssueRow*>& rows() const { return rows_; }

    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // Reads the attached model's issues again.
    void refresh();

signals:
    void settingsRequested();

private:
    std::vector<PanelIssueRowModel> view_;
    bool built_ = false;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    QVBoxLayout* column_;
    QWidget* card_ = nullptr;
    std::vector<PanelIssueRow*> rows_;
};
