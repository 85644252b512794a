#pragma once
// The Now page's grid of full history graphs: as many columns of at least 200 points as the
// width allows (12 points apart), the cells filled in order and wrapped to the next row, rows
// 16 points apart, each cell at the top of its row. A cell is the compact history sheet of a
// vital in a card, or, while the vital has fewer than two values, its "no readings yet" line
// in an 80-point card.

#include "ui/window/model/WindowNowModel.h"

#include <QWidget>
#include <vector>

class VitalHistorySheet;

class WindowVitalsGrid : public QWidget {
    Q_OBJECT
public:
    explicit WindowVitalsGrid(QWidget* parent = nullptr);

    // New sheets for the same cells redraw them in place (a sheet keeps its selection).
    void setGraphs(const std::vector<WindowNowModel::Graph>& graphs);
    const std::vector<WindowNowModel::Graph>& graphs() const { return graphs_; }

    // The cells in order (each a card), and the sheet of a cell (none for a placeholder).
    const std::vector<QWidget*>& cells() const { return cells_; }
    VitalHistorySheet* sheet(size_t index) const;

    // How many columns a width holds (at least one).
    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int minimumColumn = 200;
    static constexpr int columnSpacing = 12;
    static constexpr int rowSpacing = 16;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the cells out over `width` and returns the height they take; only measures when
    // `place` is false.
    int arrange(int width, bool place) const;
    static int cellHeight(QWidget* cell, int width);

    std::vector<WindowNowModel::Graph> graphs_;
    std::vector<QWidget*> cells_;
    std::vector<VitalHistorySheet*> sheets_;
};
