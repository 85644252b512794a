#pragma once
// The one control that installs or removes the agents' exact-status hooks: the title, one
// status word per agent, "Set Up" or "Remove" as the states call for, and (unless compact) what
// the hooks do. It keeps nothing of its own: each time it is shown it reads the agents'
// settings afresh into the model (never while inert), and it redraws when the model's hook
// states change.

#include "ui/settings/model/AgentHooksRowModel.h"

#include <QWidget>

class AppModel;
class QLabel;
class QAbstractButton;
class WhileShown;

class AgentHooksRow : public QWidget {
    Q_OBJECT
public:
    AgentHooksRow(AppModel& model, bool compact, QWidget* parent = nullptr);

    const AgentHooksRowModel& viewModel() const { return view_; }
    QLabel* statusLabel() const { return line_; }
    // How an agent comes to be set up here; hidden while the row offers a button.
    QLabel* hintLabel() const { return hint_; }
    // Absent (hidden) when the states call for no button. Compact (in the onboarding), it is
    // drawn like the onboarding's other buttons, else like the settings window's.
    QAbstractButton* button() const { return button_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Rebuilds the line and the button from the model's hook states.
    void refresh();
    void pressed();

    AppModel& model_;
    WhileShown* shown_ = nullptr;
    bool compact_;
    AgentHooksRowModel view_;
    QLabel* line_;
    QLabel* hint_;
    QAbstractButton* button_;
    QLabel* paragraph_ = nullptr;
};
