/*
 * Keeps the jobs, the title and the expanded flag, and rebuilds the whole card from a fresh
 * PanelJobsModel whenever any of them changes. setJobs, setShowAll and refresh all pass through
 * PanelJobsModel::make at the current UTC time and then setModel, which skips the rebuild when an
 * equal model is already built. Each rebuild throws away the old content widget and makes new
 * rows, dividers and an optional footer, so rows_ and footer_ only ever point into the newest
 * content.
 */
#include "ui/panel/PanelJobs.h"

#include "platform/FileManager.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelDivider.h"
#include "ui/panel/PanelJobRow.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelTextButton.h"

#include <QVBoxLayout>

namespace {
constexpr qreal kRadius = 10;
} // namespace

PanelJobs::PanelJobs(const QString& title, QWidget* parent)
    : PanelCollapsible(parent), title_(title) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Builds once from no jobs, so that view_ and built_ are set before any jobs arrive.
    setModel(PanelJobsModel::make({}, title_, showAll_, QDateTime::currentDateTimeUtc()));
}

void PanelJobs::setJobs(const std::vector<Job>& jobs) {
    jobs_ = jobs;
    refresh();
}

void PanelJobs::setShowAll(bool showAll) {
    showAll_ = showAll;
    refresh();
}

void PanelJobs::refresh() {
    setModel(PanelJobsModel::make(jobs_, title_, showAll_, QDateTime::currentDateTimeUtc()));
}

void PanelJobs::reveal(const QString& path) {
    platform::FileManager::current().reveal(path);
}

void PanelJobs::setModel(const PanelJobsModel& model) {
    // built_ makes the first call build even when the model equals the default-constructed view_.
    if (built_ && model == view_) return;
    built_ = true;
    view_ = model;
    // The old content may be what is being clicked right now.
    if (content_) {
        content_->hide();
        // deleteLater waits for the event loop, so a footer slot still running inside the old
        // content finishes before its widget goes.
        content_->deleteLater();
        content_ = nullptr;
    }
    // Cleared before the empty check, so after an empty model neither rows_ nor footer_ points at
    // deleted widgets.
    rows_.clear();
    footer_ = nullptr;
    if (model.rows.empty()) {
        // No title, no card, no space.
        setEmpty(true);
        return;
    }
    content_ = new QWidget(this);
    auto* outer = new QVBoxLayout(content_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    auto* title = new PanelLabel(model.title, 11, FontWeight::medium);
    title->setColor(PaletteColor::moonText);
    title->setContentsMargins(2, 0, 0, 0);
    outer->addWidget(title);

    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, 3, 0, 3);
    list->setSpacing(0);
    for (size_t i = 0; i < model.rows.size(); ++i) {
        auto* row = new PanelJobRow(model.rows[i]);
        connect(row, &PanelJobRow::revealPressed, this, &PanelJobs::reveal);
        list->addWidget(row);
        rows_.push_back(row);
        // Dividers go only between rows: three rows get two dividers. The footer gets its own
        // divider below.
        if (i + 1 < model.rows.size()) list->addWidget(new PanelDivider(PanelJobRow::textInset()));
    }
    if (model.footer) {
        list->addWidget(new PanelDivider(PanelJobRow::textInset()));
        footer_ = new PanelTextButton(*model.footer, 11);
        // The footer's text lines up with the rows' text column.
        footer_->setContentsMargins(PanelJobRow::textInset(), 6, 0, 6);
        // Flipping showAll_ rebuilds the very content this button lives in, which is why the old
        // content is deleted later.
        connect(footer_, &PanelTextButton::clicked, this, [this] { setShowAll(!showAll_); });
        list->addWidget(footer_);
    }
    outer->addWidget(new PanelCard(body, kRadius));
    column_->addWidget(content_);
    setEmpty(false);
}
