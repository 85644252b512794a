#include "ui/window/pages/AppsTable.h"

#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/ScrollEndFade.h"
#include "ui/window/pages/AppsTableHeader.h"
#include "ui/window/pages/AppsTableRowView.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr qreal kRadius = 10;
} // namespace

AppsTable::AppsTable(QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    header_ = new AppsTableHeader;
    column->addWidget(header_);

    body_ = new QWidget;
    list_ = new QVBoxLayout(body_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    list_->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setWidget(body_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card shows through: no background of its own behind the rows.
    scroll_->viewport()->setAutoFillBackground(false);
    body_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    // More rows than the card holds: a slim bar says where the view is, and the last row in
    // sight fades out instead of ending in a cut sliver.
    OverlayScrollBar::attach(scroll_);
    ScrollEndFade::attach(scroll_,
                          [](const Theme& theme) { return PanelCard::plateOverWindow(theme); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PanelCard(content, kRadius));
    connect(header_, &AppsTableHeader::columnClicked, this, &AppsTable::columnClicked);
}

void AppsTable::setRows(const std::vector<AppTableRow>& rows,
                        const WindowAppsModel::SortOrder& order) {
    header_->setSortOrder(order);
    // Take every row out of the list, keep those whose app is still there, add new ones, and
    // put them back in the new order. The list's height barely changes, so the scroll
    // position stays where the person left it.
    while (list_->count() > 0)
        delete list_->takeAt(0);
    std::unordered_map<QString, AppsTableRowView*> spare = std::move(byId_);
    byId_.clear();
    shown_.clear();
    shown_.reserve(rows.size());
    for (const AppTableRow& row : rows) {
        AppsTableRowView* view = nullptr;
        if (auto it = spare.find(row.id); it != spare.end()) {
            view = it->second;
            spare.erase(it);
            if (!(view->row() == row)) view->setRow(row);
        } else {
            view = new AppsTableRowView(row, body_);
        }
        list_->addWidget(view);
        view->show();
        byId_.emplace(row.id, view);
        shown_.push_back(view);
    }
    list_->addStretch(1);
    for (auto& [id, gone] : spare) {
        gone->hide();
        gone->deleteLater();
    }
}
