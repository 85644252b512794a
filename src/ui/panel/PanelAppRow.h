#pragma once
// One app of the panel's app list: its picture, its name with the question button where the
// on-device model can explain it, the second line, and its CPU and memory figures.

#include "ui/panel/PanelAppRowModel.h"

#include <QWidget>

class QHBoxLayout;

class PanelAppRow : public QWidget {
    Q_OBJECT
public:
    PanelAppRow(const ProcessRow& row, const PanelAppRowModel& model, QWidget* parent = nullptr);

    const ProcessRow& row() const { return row_; }
    const PanelAppRowModel& model() const { return view_; }
    // The question button; null where the model cannot explain.
    QWidget* explainButton() const { return explain_; }

private:
    ProcessRow row_;
    PanelAppRowModel view_;
    QWidget* explain_ = nullptr;
};
