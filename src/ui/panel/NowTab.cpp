/*
 * Stacks the attention block, the waiting jobs, the vitals strip and an apps block (the list plus
 * an "All n apps" link), and shows them as a `NowTabModel` says. `refresh` builds that model from
 * the stored snapshot and, once attached, the job registry's visible jobs; `setModel` then pushes
 * the model into the parts. `setStatus` stores the snapshot and refreshes at once, while job
 * changes only request a refresh through `shown_`. Before `attach`, `refresh` runs with no jobs.
 */
#include "ui/panel/NowTab.h"

#include "app/AppModel.h"
#include "jobs/JobRegistry.h"
#include "ui/panel/PanelAttention.h"
#include "ui/panel/PanelJobs.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/PanelUsing.h"
#include "ui/panel/PanelVitalsStrip.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kSpacing = 12; // the panel column's
// "All n apps" sits this much closer to the apps card than the column's spacing.
constexpr int kLinkPull = 4;
constexpr int kLinkInset = 2;
} // namespace

NowTab::NowTab(QWidget* parent) : QWidget(parent) {
    attention_ = new PanelAttention;
    // `view_` still holds the default model here, so the waiting title comes from it.
    waiting_ = new PanelJobs(view_.waitingTitle);
    vitals_ = new PanelVitalsStrip;

    appsBlock_ = new QWidget;
    apps_ = new PanelUsing;
    allApps_ = new PanelLink(QString(), 12, FontWeight::medium, PaletteColor::moonlight);
    allApps_->setTrailingSymbol(view_.allAppsSymbol, 9, 4);
    auto* link = new QHBoxLayout;
    link->setContentsMargins(kLinkInset, 0, 0, 0);
    link->addWidget(allApps_);
    link->addStretch(1);
    auto* apps = new QVBoxLayout(appsBlock_);
    apps->setContentsMargins(0, 0, 0, 0);
    // With these values the link sits 12 − 4 = 8 pixels below the apps list.
    apps->setSpacing(kSpacing - kLinkPull);
    apps->addWidget(apps_);
    apps->addLayout(link);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(attention_);
    column->addWidget(waiting_);
    column->addWidget(vitals_);
    column->addWidget(appsBlock_);
    column->addStretch(1);

    connect(attention_, &PanelAttention::tabPicked, this, &NowTab::tabPicked);
    connect(attention_, &PanelAttention::settingsRequested, this, &NowTab::settingsRequested);
    connect(allApps_, &PanelLink::clicked, this, [this] { emit tabPicked(PanelTab::apps); });
    // Applying the default model sets every part's visibility before any snapshot arrives.
    setModel(view_);
}

void NowTab::setModel(const NowTabModel& model) {
    view_ = model;
    waiting_->setJobs(model.waiting);
    vitals_->setVisible(model.vitals);
    // Vitals and apps only get new data when there is a snapshot (and, for apps, an app list);
    // otherwise they keep what they showed.
    if (model.vitals && status_) vitals_->setStatus(*status_);
    appsBlock_->setVisible(model.apps);
    if (model.apps && status_ && status_->apps)
        apps_->setApps(*status_->apps, NowTabModel::appsLimit, model.appsTitle);
    // The link is hidden when the model gives no text, and its text is cleared.
    allApps_->setVisible(model.allApps.has_value());
    allApps_->setText(model.allApps.value_or(QString()));
    updateGeometry();
}

void NowTab::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    attention_->setStatus(status);
    refresh();
}

void NowTab::attach(AppModel& app) {
    attach(app, app.diagnosis());
}

void NowTab::attach(AppModel& app, DiagnosisEngine& diagnosis) {
    app_ = &app;
    attention_->attach(app, diagnosis);
    vitals_->attach(app);
    shown_ = new WhileShown(this, [this] { refresh(); });
    connect(&app.jobs(), &JobRegistry::jobsChanged, this, [this] { shown_->request(); });
    refresh();
}

void NowTab::refresh() {
    // `shown_` exists only after `attach`, and `setStatus` may call `refresh` before that.
    if (shown_) shown_->upToDate();
    std::vector<Job> visible;
    if (app_) visible = app_->jobs().visible();
    setModel(NowTabModel::make(status_, visible));
}
