#pragma once
// The content of a vitals cell's graph popover: the vital's history sheet, 360 points wide,
// made from the strip's snapshot with the monitors' live histories put in. It has no command
// sink, so it never asks for live readings. A new snapshot or a new reading redraws it.

#include "record/MachineStatus.h"
#include "ui/panel/model/Vital.h"

#include <QWidget>

class AppModel;
class VitalHistorySheet;
class WhileShown;

class PanelVitalGraph : public QWidget {
    Q_OBJECT
public:
    // Without a model the snapshot's own histories are drawn.
    PanelVitalGraph(Vital vital, const MachineStatus& status, AppModel* app,
                    QWidget* parent = nullptr);

    static constexpr int sheetWidth = 360;

    Vital vital() const { return vital_; }
    void setStatus(const MachineStatus& status);
    VitalHistorySheet* sheet() const { return sheet_; }

private:
    void refresh();

    Vital vital_;
    MachineStatus status_;
    AppModel* app_;
    VitalHistorySheet* sheet_;
    WhileShown* shown_ = nullptr;
};
