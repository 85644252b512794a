#pragma once
// The main window's Mac page content: the stay-awake controls under "Stay awake", the setup
// problems under "Setup" while there is at least one, then the iPhone row and "Settings…",
// which opens the settings window through the window router (as do the setup fixes that need
// it). The controls, the card and the row stay at most 520 points wide, on the leading side.
//
// The items are stacked 16 points apart with no margins of their own, ready to be put in the
// window's page frame; headings are drawn by the `HeadingMaker` given at construction. The
// iPhone row is the panel's own, placed with `setPhoneRow` at the start of the last row.

#include "ui/window/pages/model/WindowMacModel.h"

#include <QWidget>

class AppModel;
class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class SetupIssuesCard;
class StayAwakeControls;
class WhileShown;

class WindowMac : public QWidget {
    Q_OBJECT
public:
    explicit WindowMac(HeadingMaker makeHeading = {}, QWidget* parent = nullptr);

    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // Shows the setup section exactly when `model` says so.
    void setModel(const WindowMacModel& model);
    const WindowMacModel& model() const { return view_; }

    // Places the iPhone row (this page takes it) before the spacer and "Settings…".
    void setPhoneRow(QWidget* row);

    StayAwakeControls* controls() const { return controls_; }
    SetupIssuesCard* setupCard() const { return setup_; }
    QAbstractButton* settingsButton() const { return settings_; }
    // The widgets in the order shown, hidden ones left out.
    std::vector<QWidget*> shownItems() const;

    static constexpr int spacing = 16;

private:
    void refresh();
    void openSettings();

    WindowMacModel view_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    QVBoxLayout* column_;
    QWidget* stayAwakeHeading_ = nullptr;
    StayAwakeControls* controls_;
    QWidget* setupHeading_ = nullptr;
    SetupIssuesCard* setup_;
    QWidget* lastRow_;
    QHBoxLayout* lastRowLayout_;
    QWidget* phone_ = nullptr;
    QAbstractButton* settings_;
};
