/*
 * Builds the titled list. The title label comes first, then either the "nothing busy" line or a
 * card holding one UsageRow per model row. The created widgets are kept for the accessors. empty_
 * stays null when there are rows, and rows_ stays empty when there are none.
 */
#include "ui/panel/UsageListView.h"

#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/UsageRow.h"

#include <QVBoxLayout>

UsageListView::UsageListView(const VitalHistorySheetModel::UsageList& list, QWidget* parent)
    : QWidget(parent), list_(list) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    title_ = new PanelLabel(list.title, 12.5, FontWeight::semibold);
    title_->setColor(PaletteColor::moonText);
    title_->setContentsMargins(4, 6, 0, 0);
    column->addWidget(title_);

    // No card is built for an empty list; the constructor returns here.
    if (list.rows.empty()) {
        empty_ = new PanelLabel(VitalHistorySheetModel::nothingBusy, 12.5);
        empty_->setColor(PaletteColor::moonText);
        empty_->setContentsMargins(4, 0, 0, 0);
        column->addWidget(empty_);
        return;
    }
    auto* rowsBox = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rowsBox);
    rowsColumn->setContentsMargins(0, 4, 0, 4);
    rowsColumn->setSpacing(0);
    // Rows keep the model's order and stack with no spacing, with 4 pixels of padding above and
    // below on the card.
    for (const UsageRowModel& model : list.rows) {
        auto* row = new UsageRow(model);
        rows_.push_back(row);
        rowsColumn->addWidget(row);
    }
    column->addWidget(new PanelCard(rowsBox, 10));
}
