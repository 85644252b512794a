#pragma once
// The main window's sidebar: the four pages in their fixed order, each row a symbol and a
// title with, when the page wants a look, a small dot at the trailing end. One row at most is
// selected; the person can also clear the selection (Ctrl-click on the selected row). The
// selection belongs to the window: a click says so through `selectionPicked`, and the window
// sets it back with `setRows`.

#include "ui/window/model/MainWindowModel.h"

#include <optional>
#include <QWidget>
#include <vector>

class QListWidget;

class WindowSidebar : public QWidget {
    Q_OBJECT
public:
    explicit WindowSidebar(QWidget* parent = nullptr);

    void setRows(const std::vector<MainWindowModel::Row>& rows);
    const std::vector<MainWindowModel::Row>& rows() const { return rows_; }

    // The selected row's page; none when no row is selected.
    std::optional<PanelTab> selection() const;
    // Selects the row of `tab` (none clears the selection), as a click would.
    void pick(std::optional<PanelTab> tab);
    // The row's dot is shown.
    bool showsDot(PanelTab tab) const;

    QListWidget* list() const { return list_; }

signals:
    void selectionPicked(std::optional<PanelTab> tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(std::optional<PanelTab> tab);
    void layOut();

    std::vector<MainWindowModel::Row> rows_;
    QListWidget* list_;
    std::vector<QWidget*> dots_;
    bool applying_ = false;
};
