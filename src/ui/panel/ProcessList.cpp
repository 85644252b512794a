/*
 * Keeps a vertical list of app rows inside one rounded card. Setting rows whose ids match the
 * current ones in the same order updates each row in place with its new data and model. Any other
 * change throws the rows away and builds new ones. The widget's height is fixed to what its rows
 * need.
 */
#include "ui/panel/ProcessList.h"

#include "ui/panel/PanelAppRow.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/ProcessExplainButton.h"

#include <QVBoxLayout>

namespace {
constexpr qreal kRadius = 10;

} // namespace

ProcessList::ProcessList(QWidget* parent) : QWidget(parent) {
    auto* body = new QWidget;
    list_ = new QVBoxLayout(body);
    list_->setContentsMargins(0, 3, 0, 3);
    list_->setSpacing(0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PanelCard(body, kRadius));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProcessList::setRows(const std::vector<ProcessRow>& rows) {
    const bool canExplain = ProcessExplainButton::available();
    // The same apps in the same order keep their rows (and an open question with them).
    bool same = rows.size() == rows_.size();
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].id() == rows_[i]->row().id();
    if (same) {
        for (size_t i = 0; i < rows.size(); ++i)
            rows_[i]->setRow(rows[i], PanelAppRowModel::make(rows[i], canExplain));
        return;
    }
    // The old rows are hidden at once but deleted later, so a row still inside one of its own
    // event handlers can finish first.
    for (PanelAppRow* row : rows_) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    for (const ProcessRow& r : rows) {
        auto* row = new PanelAppRow(r, PanelAppRowModel::make(r, canExplain));
        list_->addWidget(row);
        rows_.push_back(row);
    }
    // The row count changed the layout's preferred height, which the fixed vertical policy holds
    // the widget to.
    updateGeometry();
}
