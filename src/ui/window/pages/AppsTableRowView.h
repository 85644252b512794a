#pragma once
// One row of the app table: the name cell (picture, title with the question button where the
// on-device model can explain, the second line) and the CPU, memory and process figures in
// their columns. A row is kept for the same app across refreshes and given its new figures,
// so an open question stays open.

#include "ui/window/pages/model/AppTableRow.h"
#include "ui/window/pages/model/WindowAppsModel.h"

#include <QWidget>

class PanelLabel;
class ProcessExplainButton;
class ProcessIcon;
class QHBoxLayout;

class AppsTableRowView : public QWidget {
    Q_OBJECT
public:
    explicit AppsTableRowView(const AppTableRow& row, QWidget* parent = nullptr);

    void setRow(const AppTableRow& row);
    const AppTableRow& row() const { return row_; }
    const WindowAppsModel::Cells& cells() const { return cells_; }

    ProcessExplainButton* explainButton() const { return explain_; }
    PanelLabel* cpuLabel() const { return cpu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    AppTableRow row_;
    WindowAppsModel::Cells cells_;
    ProcessIcon* icon_ = nullptr;
    QWidget* texts_;
    QHBoxLayout* heading_;
    PanelLabel* title_;
    PanelLabel* subtitle_;
    ProcessExplainButton* explain_ = nullptr;
    PanelLabel* cpu_;
    PanelLabel* memory_;
    PanelLabel* processes_;
};
