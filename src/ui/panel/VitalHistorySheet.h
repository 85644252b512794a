#pragma once
// The full history of one vital: the header with its live badge, the big reading and its age,
// the chart, the help line, the legend of the warning levels and the processes behind the
// value (those of the dragged-over sample, else the current contributors and the averages over
// the whole history). It draws what its view model says; the only state of its own is the
// dragged-over position, which starts absent each time a sheet is made.
//
// While it is on screen it asks for live readings through the model's `askLive`: once when it
// is shown, then every 60 seconds.

#include "ui/panel/model/VitalHistorySheetModel.h"

#include <QWidget>

class PanelLabel;
class ProcessList;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;
class SymbolView;
class UsageListView;
class VitalChart;
class VitalLegend;

class VitalHistorySheet : public QWidget {
    Q_OBJECT
public:
    explicit VitalHistorySheet(const VitalHistorySheetModel& model, QWidget* parent = nullptr);

    // A new model keeps the selection (the sheet is the same one, drawn from newer values).
    void setModel(const VitalHistorySheetModel& model);
    const VitalHistorySheetModel& model() const { return view_; }

    std::optional<double> selected() const;
    void setSelected(std::optional<double> minutes);
    const VitalHistorySheetModel::Shown& shown() const { return shown_; }

    VitalChart* chart() const { return chart_; }
    PanelLabel* reading() const { return reading_; }
    PanelLabel* age() const { return age_; }
    PanelLabel* help() const { return help_; }
    VitalLegend* legend() const { return legend_; }
    QWidget* liveBadge() const { return live_; }
    // The lists shown now, top to bottom.
    std::vector<UsageListView*> usageLists() const;
    PanelLabel* contributorsTitle() const { return contributorsTitle_; }
    ProcessList* contributors() const { return contributors_; }
    QTimer* liveTimer() const { return timer_; }
    QVariantAnimation* counting() const { return counting_; }

    static constexpr int liveIntervalMs = 60'000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply();
    void showSelection(bool force);
    void rebuildLists();

    VitalHistorySheetModel view_;
    VitalHistorySheetModel::Shown shown_;
    QVBoxLayout* column_;
    SymbolView* icon_;
    PanelLabel* title_;
    QWidget* live_;
    PanelLabel* reading_;
    PanelLabel* age_;
    VitalChart* chart_;
    PanelLabel* help_;
    VitalLegend* legend_;
    QWidget* lists_;
    PanelLabel* contributorsTitle_ = nullptr;
    ProcessList* contributors_ = nullptr;
    QTimer* timer_;
    // Counts the big number from its old value to its new one.
    QVariantAnimation* counting_;
};
