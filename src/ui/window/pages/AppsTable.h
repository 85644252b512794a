#pragma once
// The app table: the column titles over the rows, in a card, scrolling by itself. Rows are
// kept for their app (by identity) across refreshes and only moved into the new order, so
// neither the scroll position nor an open question is lost when the snapshot changes. There
// is no selection. A click on a column title asks for another order (`columnClicked`); the
// table shows whatever order it is given.

#include "ui/window/pages/model/WindowAppsModel.h"

#include <QWidget>
#include <unordered_map>

class AppsTableHeader;
class AppsTableRowView;
class QScrollArea;
class QVBoxLayout;

class AppsTable : public QWidget {
    Q_OBJECT
public:
    explicit AppsTable(QWidget* parent = nullptr);

    // The rows in the order given, sorted as `order` says.
    void setRows(const std::vector<AppTableRow>& rows, const WindowAppsModel::SortOrder& order);

    AppsTableHeader* header() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The row views in the order shown.
    const std::vector<AppsTableRowView*>& rowViews() const { return shown_; }

signals:
    void columnClicked(WindowAppsModel::Column column);

private:
    AppsTableHeader* header_;
    QScrollArea* scroll_;
    QWidget* body_;
    QVBoxLayout* list_;
    std::unordered_map<QString, AppsTableRowView*> byId_;
    std::vector<AppsTableRowView*> shown_;
};
