/*
 * Builds the Developer tab as a column of the Running card, the jobs list and a quiet line, with a
 * stretch below them. The tab keeps the latest snapshot, and refresh rebuilds its model from that
 * snapshot and the registry's visible jobs. Once attach has run, registry changes go through the
 * WhileShown helper, which calls refresh.
 */
#include "ui/panel/DeveloperTab.h"

#include "app/AppModel.h"
#include "jobs/JobRegistry.h"
#include "ui/panel/PanelJobs.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/PanelRunning.h"
#include "ui/WhileShown.h"

#include <QVBoxLayout>

namespace {
constexpr int kSpacing = 12; // the panel column's
} // namespace

DeveloperTab::DeveloperTab(QWidget* parent) : QWidget(parent) {
    running_ = new PanelRunning;
    // The title is read from the default model in view_, which is already constructed before the
    // constructor body runs.
    jobs_ = new PanelJobs(view_.jobsTitle); // starts collapsed
    quiet_ = new PanelQuiet(QString());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(running_);
    column->addWidget(jobs_);
    column->addWidget(quiet_);
    column->addStretch(1);
    // Applying the default model here sets the card's and the quiet line's visibility before any
    // snapshot arrives.
    setModel(view_);
}

void DeveloperTab::setModel(const DeveloperTabModel& model) {
    view_ = model;
    // A card with nothing to list takes no place in the column either.
    const bool running = model.running && model.running->drawn();
    // When the new model has no Running card, the card keeps its previous model and is only
    // hidden.
    if (model.running) running_->setModel(*model.running);
    running_->setVisible(running);
    quiet_->setVisible(model.quiet.has_value());
    quiet_->setText(model.quiet.value_or(QString()));
    updateGeometry();
}

void DeveloperTab::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    refresh();
}

void DeveloperTab::attach(AppModel& app) {
    app_ = &app;
    running_->attach(app);
    shown_ = new WhileShown(this, [this] { refresh(); });
    // Job changes call shown_'s request rather than calling refresh directly.
    connect(&app.jobs(), &JobRegistry::jobsChanged, this, [this] { shown_->request(); });
    refresh();
}

void DeveloperTab::refresh() {
    // refresh marks the helper up to date first, whether a request or a direct call triggered it.
    if (shown_) shown_->upToDate();
    std::vector<Job> visible;
    // Before attach there is no app model, so the jobs list is cleared and the model is built as
    // if no jobs were visible.
    if (app_) visible = app_->jobs().visible();
    jobs_->setJobs(visible);
    setModel(DeveloperTabModel::make(status_, !visible.empty()));
}
