/*
 * Builds one card per vital graph and lays the cards out in a height-for-width grid. setGraphs
 * either refreshes the existing cards in place, when the vitals and their sheet-or-placeholder
 * kinds line up, or deletes and rebuilds them all. arrange does both measuring and placing:
 * heightForWidth and sizeHint only measure, while setGraphs and resizeEvent move the cards. cells_
 * and sheets_ run in parallel by index, and a null sheet marks a placeholder card.
 */
#include "ui/window/WindowVitalsGrid.h"

#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/VitalHistorySheet.h"

#include <algorithm>
#include <QResizeEvent>

namespace {

// Same vitals in the same order, each still a sheet or still a placeholder.
bool sameShape(const std::vector<WindowNowModel::Graph>& a,
               const std::vector<WindowNowModel::Graph>& b) {
    // A different count of vitals cannot be matched cell by cell, so the grid rebuilds.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].vital != b[i].vital ||
            a[i].placeholder.has_value() != b[i].placeholder.has_value())
            return false;
    return true;
}

} // namespace

WindowVitalsGrid::WindowVitalsGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The grid's height depends on how many columns its width allows, so the parent layout must
    // ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WindowVitalsGrid::setGraphs(const std::vector<WindowNowModel::Graph>& graphs) {
    // The in-place path relies on cells_ holding one card per entry of graphs_, in the same order.
    if (sameShape(graphs, graphs_) && !cells_.empty()) {
        for (size_t i = 0; i < graphs.size(); ++i) {
            // A null sheet marks a placeholder cell; the casts rely on such a card holding the
            // PanelLabel built below.
            if (sheets_[i])
                sheets_[i]->setModel(graphs[i].sheet);
            else
                static_cast<PanelLabel*>(static_cast<PanelCard*>(cells_[i])->content())
                    ->setText(*graphs[i].placeholder);
        }
        graphs_ = graphs;
        // New values can change a sheet's height, so the parent layout is told to ask for the
        // grid's size again.
        updateGeometry();
        return;
    }
    graphs_ = graphs;
    for (QWidget* cell : cells_)
        delete cell;
    cells_.clear();
    sheets_.clear();
    for (const WindowNowModel::Graph& graph : graphs_) {
        QWidget* content;
        VitalHistorySheet* sheet = nullptr;
        if (graph.placeholder) {
            auto* line = new PanelLabel(*graph.placeholder, 12);
            line->setColor(PaletteColor::moonText);
            line->setAlignment(Qt::AlignCenter);
            line->setMinimumHeight(WindowNowModel::placeholderHeight);
            content = line;
        } else {
            sheet = new VitalHistorySheet(graph.sheet);
            content = sheet;
        }
        // The card is parented to the grid, and show is needed because a child added to an already
        // visible widget stays hidden otherwise.
        auto* card = new PanelCard(content, WindowNowModel::cardRadius, this);
        card->show();
        cells_.push_back(card);
        sheets_.push_back(sheet);
    }
    updateGeometry();
    // The new cards are placed at once at the current width, not only on the next resize.
    arrange(width(), true);
}

VitalHistorySheet* WindowVitalsGrid::sheet(size_t index) const {
    return index < sheets_.size() ? sheets_[index] : nullptr;
}

int WindowVitalsGrid::columnsFor(int width) {
    // For example, 424 gives (424 + 12) / 212 = 2 columns, 636 gives 3, and 100 gives 0, which is
    // raised to 1.
    return std::max(1, (width + columnSpacing) / (minimumColumn + columnSpacing));
}

int WindowVitalsGrid::cellHeight(QWidget* cell, int width) {
    const int h = cell->hasHeightForWidth() ? cell->heightForWidth(width) : -1;
    // heightForWidth is used when the cell offers it, otherwise sizeHint, and the result never
    // falls below the minimum size hint.
    return std::max(h > 0 ? h : cell->sizeHint().height(), cell->minimumSizeHint().height());
}

int WindowVitalsGrid::arrange(int width, bool place) const {
    if (cells_.empty()) return 0;
    const int columns = columnsFor(width);
    // At width 424 with 2 columns, each column is (424 - 12) / 2 = 206, and x0 comes to 0.
    const int column = std::max(1, (width - (columns - 1) * columnSpacing) / columns);
    // The columns are centred: the pixels the division leaves over go to both sides.
    const int x0 = std::max(0, (width - columns * column - (columns - 1) * columnSpacing) / 2);
    int y = 0;
    for (size_t first = 0; first < cells_.size(); first += size_t(columns)) {
        const size_t end = std::min(cells_.size(), first + size_t(columns));
        int rowHeight = 0;
        for (size_t i = first; i < end; ++i)
            rowHeight = std::max(rowHeight, cellHeight(cells_[i], column));
        if (place)
            for (size_t i = first; i < end; ++i) {
                const int x = x0 + int(i - first) * (column + columnSpacing);
                // Each cell sits at the top of its row at its own height.
                cells_[i]->setGeometry(x, y, column, cellHeight(cells_[i], column));
            }
        // Two rows 150 tall end with y at 332; the trailing spacing comes off below, which returns
        // 316.
        y += rowHeight + rowSpacing;
    }
    return y - rowSpacing;
}

int WindowVitalsGrid::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize WindowVitalsGrid::sizeHint() const {
    // Room for three minimum columns: 3 × 200 + 2 × 12 = 624.
    const int width = 3 * minimumColumn + 2 * columnSpacing;
    return {width, heightForWidth(width)};
}

QSize WindowVitalsGrid::minimumSizeHint() const {
    // One column is the narrowest the grid can be; its height comes from heightForWidth.
    return {minimumColumn, 0};
}

void WindowVitalsGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The event's new width is used, since that is the width the cards must fill.
    arrange(event->size().width(), true);
}
