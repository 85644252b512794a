#pragma once
// The vitals card of the Now tab: CPU, memory and, when the snapshot has one, temperature, each
// a cell with its value in its level's colour and a sparkline of the monitor's live history;
// under the cells the warning rows. Tapping a cell with a history opens that vital's history
// sheet in a popover (one at a time); the warm temperature cell carries the "?" that asks why
// the machine is warm, when the on-device explanations can be asked.
//
// It draws what its view model says. Given a snapshot and attached to the application model,
// it makes its view model from both and follows the monitors, so a new reading redraws the
// sparklines between two snapshots while the strip is on screen (hidden, it catches up once
// when shown).

#include "record/MachineStatus.h"
#include "ui/panel/model/VitalsStripModel.h"

#include <optional>
#include <QPointer>
#include <QWidget>

class AppModel;
class QVBoxLayout;
class VitalCell;
class WhileShown;

class PanelVitalsStrip : public QWidget {
    Q_OBJECT
public:
    explicit PanelVitalsStrip(QWidget* parent = nullptr);
    ~PanelVitalsStrip() override;

    void setModel(const VitalsStripModel& model);
    const VitalsStripModel& model() const { return view_; }

    // The snapshot to show (the panel's latest); redraws from it.
    void setStatus(const MachineStatus& status);
    const MachineStatus& status() const { return status_; }
    // Follows `app` from now on; called once, and `app` outlives this view.
    void attach(AppModel& app);
    // Makes the view model again from the snapshot and the attached model.
    void refresh();

    // The vital whose graph popover is open. Setting another vital closes the open popover
    // and opens the other's; the popover's own closing clears it.
    std::optional<Vital> graphOf() const { return graphOf_; }
    void setGraphOf(std::optional<Vital> vital);
    // The heat explanation's popover is open.
    bool askHeat() const { return askHeat_; }

    // The cell of a vital; none for a vital the strip does not show.
    VitalCell* cell(Vital vital) const;
    // The open graph popover, if any.
    QWidget* graphPopover() const { return graph_; }

signals:
    void graphOfChanged();
    void askHeatChanged();

private:
    void rebuild();
    void openGraph(Vital vital);
    void closeGraph();
    void openHeatQuestion(VitalCell* cell);

    VitalsStripModel view_;
    MachineStatus status_;
    AppModel* app_ = nullptr;
    WhileShown* shown_ = nullptr;
    std::optional<Vital> graphOf_;
    bool askHeat_ = false;
    QPointer<QWidget> graph_;
    QPointer<QWidget> heat_;
    QVBoxLayout* column_;
    std::vector<VitalCell*> cells_;
};
