#pragma once
// The frame of a main-window page: a vertical scroll view over one column of items, stacked
// from the top, 16 points apart, with 20 points of padding on every side. An item fills the
// column's width unless it is added with an alignment. A page is this frame with a
// WindowHeading and its content added as items.

#include <QScrollArea>

class QVBoxLayout;

class WindowPage : public QScrollArea {
    Q_OBJECT
public:
    explicit WindowPage(QWidget* parent = nullptr);

    // Appends `item` (the page takes it) at the bottom of the column.
    void addItem(QWidget* item, Qt::Alignment alignment = {});
    // The items' column (inside the scroll view).
    QWidget* column() const { return column_; }
    QVBoxLayout* columnLayout() const { return layout_; }

    static constexpr int spacing = 16;
    static constexpr int padding = 20;

private:
    QWidget* column_;
    QVBoxLayout* layout_;
};
