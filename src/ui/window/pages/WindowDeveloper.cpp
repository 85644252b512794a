/*
 * Builds the Developer page as a top-aligned column of headings and cards that
 * WindowDeveloperModel derives from the snapshot, the visible jobs and the current UTC time.
 * `refresh` gathers those inputs, and `setModel` builds every widget except the server table
 * again, but only when the model differs from the last one. The server table is kept across those
 * rebuilds, attached to the AppModel once one is known, and removed when the model lists no
 * servers. After `attach`, job changes are handed to a WhileShown built around `refresh`.
 */
#include "ui/window/pages/WindowDeveloper.h"

#include "app/AppModel.h"
#include "jobs/JobRegistry.h"
#include "platform/FileManager.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelDivider.h"
#include "ui/panel/PanelJobRow.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/PanelServiceRow.h"
#include "ui/WhileShown.h"
#include "ui/window/pages/WindowServerTable.h"

#include <QVBoxLayout>

namespace {

constexpr int kCardPadding = 3;

// Declared only; each row type's specialisation below decides how its row is made and wired.
template <class Row, class Model> Row* makeRow(const Model& model);

template <> PanelServiceRow* makeRow(const PanelServiceRowModel& model) {
    auto* row = new PanelServiceRow;
    row->setModel(model);
    return row;
}

template <> PanelJobRow* makeRow(const PanelJobRowModel& model) {
    auto* row = new PanelJobRow(model);
    QObject::connect(row, &PanelJobRow::revealPressed,
                     [](const QString& path) { platform::FileManager::current().reveal(path); });
    return row;
}

} // namespace

WindowDeveloper::WindowDeveloper(HeadingMaker makeHeading, QWidget* parent)
    : QWidget(parent), makeHeading_(std::move(makeHeading)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignTop);
    refresh();
}

void WindowDeveloper::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    refresh();
}

void WindowDeveloper::attach(AppModel& app) {
    app_ = &app;
    if (table_) table_->attach(app);
    shown_ = new WhileShown(this, [this] { refresh(); });
    connect(&app.jobs(), &JobRegistry::jobsChanged, this, [this] { shown_->request(); });
    refresh();
}

void WindowDeveloper::refresh() {
    // Marks any pending request as met, since the page is refreshed now.
    if (shown_) shown_->upToDate();
    std::vector<Job> jobs;
    if (app_) jobs = app_->jobs().visible();
    setModel(WindowDeveloperModel::make(status_, jobs, QDateTime::currentDateTimeUtc()));
}

QWidget* WindowDeveloper::heading(const PageHeading& heading) {
    return makeHeading_ ? makeHeading_(heading) : nullptr;
}

template <class Row, class Model>
QWidget* WindowDeveloper::card(const WindowDeveloperModel::Card<Model>& card) {
    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(0, kCardPadding, 0, kCardPadding);
    list->setSpacing(0);
    for (size_t i = 0; i < card.rows.size(); ++i) {
        list->addWidget(makeRow<Row>(card.rows[i]));
        // Dividers go only between rows, never after the last.
        if (i + 1 < card.rows.size()) list->addWidget(new PanelDivider(card.dividerInset));
    }
    return new PanelCard(body, WindowDeveloperModel::cardRadius);
}

void WindowDeveloper::setModel(const WindowDeveloperModel& model) {
    // The first call always builds; an unchanged model keeps every widget, along with any button
    // being pressed.
    if (built_ && model == view_) return;
    built_ = true;
    view_ = model;

    // Everything but the server table is made again; the old widgets may hold the button
    // being pressed right now.
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;
    for (QWidget* w : items_) {
        // Hidden at once so the old widgets vanish now, even though they are deleted only later.
        w->hide();
        w->deleteLater();
    }
    items_.clear();
    // Cleared so no pointer refers to a widget about to be deleted.
    background_ = jobs_ = nullptr;
    quiet_ = nullptr;
    const auto add = [&](QWidget* w) {
        // A missing heading, as when there is no HeadingMaker, is skipped.
        if (!w) return;
        column_->addWidget(w);
        items_.push_back(w);
    };

    if (model.servers) {
        add(heading(model.servers->heading));
        if (!table_) {
            table_ = new WindowServerTable;
            if (app_) table_->attach(*app_);
        }
        table_->setGroups(model.servers->groups);
        // Added to the column but not to `items_`, so the next rebuild does not delete it.
        column_->addWidget(table_);
    } else if (table_) {
        // No server left: the table goes, and its question with it.
        table_->hide();
        table_->deleteLater();
        table_ = nullptr;
    }
    if (model.background) {
        add(heading(model.background->heading));
        background_ = card<PanelServiceRow>(*model.background);
        add(background_);
    }
    if (model.jobs) {
        add(heading(model.jobs->heading));
        jobs_ = card<PanelJobRow>(*model.jobs);
        add(jobs_);
    }
    if (model.quiet) {
        quiet_ = new PanelQuiet(*model.quiet);
        add(quiet_);
    }
    // The page's size hint may have changed with the new set of cards.
    updateGeometry();
}
