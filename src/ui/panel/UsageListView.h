#pragma once
// A titled list of CPU users in a history sheet: the title, then the rows with their bars on a
// card, or "Nothing was busy." when there is no row.

#include "ui/panel/model/VitalHistorySheetModel.h"

#include <QWidget>

class PanelLabel;
class UsageRow;

class UsageListView : public QWidget {
    Q_OBJECT
public:
    explicit UsageListView(const VitalHistorySheetModel::UsageList& list,
                           QWidget* parent = nullptr);

    const VitalHistorySheetModel::UsageList& list() const { return list_; }
    PanelLabel* title() const { return title_; }
    const std::vector<UsageRow*>& rows() const { return rows_; }
    // The line shown in place of the rows; none when there are rows.
    PanelLabel* empty() const { return empty_; }

private:
    VitalHistorySheetModel::UsageList list_;
    PanelLabel* title_;
    std::vector<UsageRow*> rows_;
    PanelLabel* empty_ = nullptr;
};
