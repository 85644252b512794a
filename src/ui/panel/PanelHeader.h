#pragma once
// The panel's top row: the ring, this computer's name over the state line, and the stay-awake
// switch with its cup. It draws what its view model says; flipping the switch asks for the new
// awake mode through `awakeFlipped`. Attached to the application model, it follows the awake
// engine, the agent watcher and the battery as they change, and flipping the switch sets the
// awake mode.

#include "ui/panel/model/PanelHeaderModel.h"

#include <QWidget>

class AppModel;
class PanelLabel;
class PanelRing;
class QHBoxLayout;
class QSpacerItem;
class SwitchControl;
class SymbolView;
class WhileShown;

class PanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeader(QWidget* parent = nullptr);

    void setModel(const PanelHeaderModel& model);
    const PanelHeaderModel& model() const { return view_; }

    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // Reads the attached model again (the time left of a timed hold moves on by itself).
    void refresh();

    PanelRing* ring() const { return ring_; }
    SwitchControl* awakeSwitch() const { return switch_; }

signals:
    void awakeFlipped(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Narrows the gap before the control (never below its minimum) so that the state line
    // shows whole where it can.
    void fitStateLine();

    PanelHeaderModel view_;
    QHBoxLayout* row_;
    QSpacerItem* gap_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    PanelRing* ring_;
    PanelLabel* title_;
    PanelLabel* state_;
    QWidget* awakeControl_;
    SymbolView* cup_;
    SwitchControl* switch_;
};
