#pragma once
// The main window's Apps page: a header row with the heading ("Apps" and the number of rows
// the search leaves) and the search field, then the sortable app table, or a quiet line when
// there is no snapshot yet or nothing to list. It keeps only its sort order (CPU, highest
// first) and its search text; a new page starts with both afresh. Every snapshot it is given
// is searched and sorted at once.
//
// The heading is drawn by the `HeadingMaker` given at construction, placed at the start of
// the header row; the page pads itself by 20 points and needs no page frame around it.

#include "ui/window/pages/model/WindowAppsModel.h"

#include <optional>
#include <QWidget>

class AppsTable;
class PanelQuiet;
class QHBoxLayout;
class QLineEdit;

class WindowApps : public QWidget {
    Q_OBJECT
public:
    explicit WindowApps(HeadingMaker makeHeading = {}, QWidget* parent = nullptr);

    // The window's latest snapshot; none before the first.
    void setStatus(const std::optional<MachineStatus>& status);

    const WindowAppsModel& model() const { return view_; }
    const WindowAppsModel::SortOrder& sortOrder() const { return order_; }
    QString query() const;

    QLineEdit* searchField() const { return search_; }
    AppsTable* table() const { return table_; }
    PanelQuiet* quiet() const { return quiet_; }
    QWidget* heading() const { return heading_; }

signals:
    // The heading's title and count changed (the count follows the search).
    void headingChanged(const PageHeading& heading);

private:
    void sortBy(WindowAppsModel::Column column);
    void rebuild();

    HeadingMaker makeHeading_;
    std::optional<MachineStatus> status_;
    WindowAppsModel::SortOrder order_;
    WindowAppsModel view_;
    bool built_ = false;
    QHBoxLayout* header_;
    QWidget* heading_ = nullptr;
    QLineEdit* search_;
    AppsTable* table_;
    PanelQuiet* quiet_;
    QWidget* filler_;
};
