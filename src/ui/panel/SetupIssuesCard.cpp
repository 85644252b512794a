#include "ui/panel/SetupIssuesCard.h"

#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelDivider.h"
#include "ui/panel/PanelIssueRow.h"
#include "ui/WhileShown.h"

#include <QVBoxLayout>

namespace {
constexpr qreal kRadius = 10;
constexpr qreal kInset = 38;
} // namespace

SetupIssuesCard::SetupIssuesCard(QWidget* parent) : PanelCollapsible(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void SetupIssuesCard::setModel(const std::vector<PanelIssueRowModel>& rows) {
    // The services announce many changes that leave the list as it was.
    if (built_ && rows == view_) return;
    built_ = true;
    view_ = rows;
    // The old card may hold the button being pressed right now.
    if (card_) {
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    rows_.clear();
    if (rows.empty()) {
        setEmpty(true);
        return;
    }
    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = new PanelIssueRow(rows[i]);
        if (app_) row->attach(*app_);
        connect(row, &PanelIssueRow::settingsRequested, this, &SetupIssuesCard::settingsRequested);
        list->addWidget(row);
        rows_.push_back(row);
        if (i + 1 < rows.size()) list->addWidget(new PanelDivider(kInset));
    }
    card_ = new PanelCard(body, kRadius, this);
    column_->addWidget(card_);
    setEmpty(false);
}

void SetupIssuesCard::attach(AppModel& app) {
    app_ = &app;
    // Empty, the card hides itself: the place it sits in says whether it is seen.
    shown_ = new WhileShown(this, [this] { refresh(); }, WhileShown::Place::parent);
    PanelIssueRowModel::observe(app, this, [this] { shown_->request(); });
    refresh();
}

void SetupIssuesCard::refresh() {
    if (shown_) shown_->upToDate();
    if (app_) setModel(PanelIssueRowModel::rows(PanelIssueRowModel::current(*app_)));
}
