#pragma once
// One setup problem as a row: its symbol, title and detail, the button of its fix and, when it
// may be hidden, the dismiss button; an extra view of the caller's may stand at the trailing
// end. Attached to the application model, the fix runs through the setup checks (a fix that
// opens the settings window asks for it through `settingsRequested`) and dismissing hides the
// kind for good.

#include "ui/panel/model/PanelIssueRowModel.h"

#include <QWidget>

class AppModel;
class PanelButton;
class QHBoxLayout;
class SymbolButton;

class PanelIssueRow : public QWidget {
    Q_OBJECT
public:
    // The panel's card stacks the fix button under the texts; the settings form sets it at the
    // row's trailing edge, with the title as plain text and the detail as a caption in the
    // secondary colour, and without padding of its own.
    enum class Form { panel, settings };

    explicit PanelIssueRow(const PanelIssueRowModel& model, QWidget* parent = nullptr,
                           Form form = Form::panel);

    const PanelIssueRowModel& model() const { return view_; }
    // Places `trailing` (taken over) before the dismiss button.
    void setTrailing(QWidget* trailing);

    // Runs fixes and dismissals on `app` from now on; `app` outlives this view.
    void attach(AppModel& app);

    PanelButton* actionButton() const { return action_; }
    SymbolButton* dismissButton() const { return dismiss_; }

signals:
    void actionPressed(const SetupIssue::Action& action);
    void dismissPressed(SetupIssue::Kind kind);
    void settingsRequested();

private:
    PanelIssueRowModel view_;
    QHBoxLayout* row_;
    int trailingIndex_ = 0;
    PanelButton* action_ = nullptr;
    SymbolButton* dismiss_ = nullptr;
};
