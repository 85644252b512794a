#pragma once
// One background service of the Running card: its logo, its name (with "×n" when it stands for
// several), and what it does: the job it runs, how its last job ended, or its detail or folder.

#include "ui/panel/model/PanelServiceRowModel.h"

#include <QWidget>

class PanelLabel;
class ToolLogo;

class PanelServiceRow : public QWidget {
    Q_OBJECT
public:
    explicit PanelServiceRow(QWidget* parent = nullptr);

    void setModel(const PanelServiceRowModel& model);
    const PanelServiceRowModel& model() const { return view_; }

private:
    PanelServiceRowModel view_;
    ToolLogo* logo_;
    PanelLabel* name_;
    PanelLabel* multiplier_;
    PanelLabel* jobTitle_;
    PanelLabel* jobWhere_;
    QWidget* last_;
    PanelLabel* lastLead_;
    PanelLabel* outcome_;
    PanelLabel* lastTail_;
    PanelLabel* detail_;
};
