#pragma once
// The panel's top row: the ring, this computer's name over the state line, and the stay-awake
// switch with its cup. It draws what its model says; flipping the switch asks for the new
// awake mode through `awakeFlipped`.

#include "ui/panel/PanelHeaderModel.h"

#include <QWidget>

class PanelLabel;
class PanelRing;
class SwitchControl;
class SymbolView;

class PanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeader(QWidget* parent = nullptr);

    void setModel(const PanelHeaderModel& model);
    const PanelHeaderModel& model() const { return model_; }

    PanelRing* ring() const { return ring_; }
    SwitchControl* awakeSwitch() const { return switch_; }

signals:
    void awakeFlipped(bool on);

private:
    PanelHeaderModel model_;
    PanelRing* ring_;
    PanelLabel* title_;
    PanelLabel* state_;
    QWidget* awakeControl_;
    SymbolView* cup_;
    SwitchControl* switch_;
};
