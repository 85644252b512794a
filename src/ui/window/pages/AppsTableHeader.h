#pragma once
// The column titles of the app table. A click on a title asks to sort by that column; the
// column the table is sorted by carries a small arrow pointing the way it is sorted.

#include "ui/window/pages/model/WindowAppsModel.h"

#include <QWidget>

class AppsTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppsTableHeader(QWidget* parent = nullptr);

    void setSortOrder(const WindowAppsModel::SortOrder& order);
    const WindowAppsModel::SortOrder& sortOrder() const { return order_; }

    // The title's area of a column, in this widget's coordinates.
    QRect columnRect(WindowAppsModel::Column column) const;

    QSize sizeHint() const override;

    static constexpr int height = 26;

signals:
    void columnClicked(WindowAppsModel::Column column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<WindowAppsModel::Column> columnAt(const QPoint& at) const;

    WindowAppsModel::SortOrder order_;
    std::optional<WindowAppsModel::Column> pressed_;
};
