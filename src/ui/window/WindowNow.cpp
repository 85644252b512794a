/*
 * Stacks six items in a WindowPage column in a fixed order: the header card, the attention card,
 * the waiting jobs, the reading placeholder, the vitals grid and the facts strip. Each refresh
 * rebuilds the view model from the last snapshot, the visible jobs and the local vitals, then
 * shows the reading, vitals and facts items only when the model lists them. Job and vitals changes
 * go to a WhileShown request whose callback is refresh, while setStatus refreshes at once.
 */
#include "ui/window/WindowNow.h"

#include "app/AppModel.h"
#include "jobs/JobRegistry.h"
#include "ui/panel/model/LocalVitals.h"
#include "ui/panel/PanelAttention.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/PanelJobs.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/WhileShown.h"
#include "ui/window/WindowFacts.h"
#include "ui/window/WindowPage.h"
#include "ui/window/WindowVitalsGrid.h"
#include "ui/WindowRouter.h"

#include <algorithm>
#include <QVBoxLayout>

WindowNow::WindowNow(AppModel& app, QWidget* parent) : QWidget(parent), app_(app) {
    page_ = new WindowPage;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    header_ = new PanelHeader;
    header_->attach(app_);
    auto* padded = new QWidget;
    auto* pad = new QVBoxLayout(padded);
    const int p = WindowNowModel::headerPadding;
    pad->setContentsMargins(p, p, p, p);
    pad->addWidget(header_);
    headerCard_ = new PanelCard(padded, WindowNowModel::cardRadius);

    attention_ = new PanelAttention;
    attention_->attach(app_);
    waiting_ = new PanelJobs(view_.waitingTitle);
    reading_ = new PanelQuiet(view_.readingText);
    vitals_ = new WindowVitalsGrid;
    facts_ = new WindowFacts;

    page_->addItem(headerCard_);
    page_->addItem(attention_);
    page_->addItem(waiting_);
    page_->addItem(reading_);
    page_->addItem(vitals_);
    page_->addItem(facts_);

    connect(attention_, &PanelAttention::tabPicked, this, &WindowNow::sectionPicked);
    connect(attention_, &PanelAttention::settingsRequested, this,
            [] { WindowRouter::current().openSettings(); });
    shown_ = new WhileShown(this, [this] { refresh(); });
    connect(&app_.jobs(), &JobRegistry::jobsChanged, this, [this] { shown_->request(); });
    LocalVitals::observe(app_, this, [this] { shown_->request(); });
    refresh();
}

void WindowNow::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    // The attention card takes the raw snapshot; the other items get theirs from the view model
    // that refresh builds.
    attention_->setStatus(status);
    refresh();
}

void WindowNow::refresh() {
    // Skipped while shown_ is still null; the constructor creates it before its own first refresh.
    if (shown_) shown_->upToDate();
    view_ = WindowNowModel::make(status_, app_.jobs().visible(), LocalVitals::read(app_));
    const auto has = [this](WindowNowModel::Item item) {
        return std::find(view_.items.begin(), view_.items.end(), item) != view_.items.end();
    };
    waiting_->setJobs(view_.waiting);
    reading_->setVisible(has(WindowNowModel::Item::reading));
    vitals_->setVisible(has(WindowNowModel::Item::vitals));
    facts_->setVisible(has(WindowNowModel::Item::facts));
    // With no snapshot the grid and strip keep their last contents; whether they show was already
    // set from the model's items.
    if (status_) {
        vitals_->setGraphs(view_.graphs);
        facts_->setModel(view_.facts);
    }
}
