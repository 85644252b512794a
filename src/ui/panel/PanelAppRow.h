#pragma once
// One app of the panel's app list: its picture, its name with the question button where the
// on-device model can explain it, the second line, and its CPU and memory figures. A row keeps
// its place when a new snapshot brings the same app with new figures.

#include "ui/panel/model/PanelAppRowModel.h"

#include <QWidget>

class PanelLabel;
class ProcessExplainButton;
class ProcessIcon;
class QHBoxLayout;
class QVBoxLayout;

class PanelAppRow : public QWidget {
    Q_OBJECT
public:
    PanelAppRow(const ProcessRow& row, const PanelAppRowModel& model, QWidget* parent = nullptr);

    // New figures for the same app (same title, icon and folder).
    void setRow(const ProcessRow& row, const PanelAppRowModel& model);

    const ProcessRow& row() const { return row_; }
    const PanelAppRowModel& model() const { return view_; }
    // The question button; null where the model cannot explain.
    ProcessExplainButton* explainButton() const { return explain_; }

private:
    void present(const PanelAppRowModel& model);

    ProcessRow row_;
    PanelAppRowModel view_;
    ProcessIcon* icon_ = nullptr;
    QHBoxLayout* line_;
    QHBoxLayout* heading_;
    PanelLabel* title_;
    PanelLabel* subtitle_;
    PanelLabel* cpu_;
    PanelLabel* memory_;
    ProcessExplainButton* explain_ = nullptr;
};
