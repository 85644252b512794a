#pragma once
// The card with which the person decides when the computer may sleep: the three modes, the
// summary, the timed holds and the lid row. It draws what its view model says and reports what
// the person asked for; it keeps no state and disables nothing. Attached to the application
// model, it follows the awake services and passes every choice on to them.

#include "ui/panel/model/StayAwakeModel.h"

#include <QWidget>

class AppModel;
class PanelButton;
class PanelLabel;
class PanelParagraph;
class SegmentedControl;
class SwitchControl;
class WhileShown;

class StayAwakeControls : public QWidget {
    Q_OBJECT
public:
    explicit StayAwakeControls(QWidget* parent = nullptr);

    void setModel(const StayAwakeModel& model);
    const StayAwakeModel& model() const { return view_; }

    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // Reads the attached model again (the time left of a timed hold moves on by itself).
    void refresh();

    SegmentedControl* modeControl() const { return modes_; }
    const std::vector<PanelButton*>& durationButtons() const { return durations_; }
    SwitchControl* lidSwitch() const { return lidSwitch_; }
    PanelButton* setUpButton() const { return setUp_; }
    // Under the lid row: why pressing "Set up…" gave no lid-closed mode (hidden otherwise).
    PanelParagraph* lidNote() const { return lidNote_; }

signals:
    void modePicked(int mode);
    void durationPicked(double seconds);
    void lidFlipped(bool on);
    void setUpPressed();

private:
    void pickMode(int mode);

    StayAwakeModel view_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    SegmentedControl* modes_;
    PanelLabel* summary_;
    PanelLabel* caption_;
    std::vector<PanelButton*> durations_;
    QWidget* lidRow_;
    PanelLabel* lidText_;
    SwitchControl* lidSwitch_;
    PanelButton* setUp_;
    PanelParagraph* lidNote_;
};
