/*
 * The panel's top widget lays out the header, the tab row and a fixed-height scrolling body
 * holding both analytics cards and all four tab bodies. Snapshots come from `provider_` through
 * `refreshStatus` into `setStatus`. `setStatus` forgets which tabs were fed, so only the selected
 * tab is given the snapshot at once, and each other tab gets it through `feedCurrent` when picked.
 * Service signals only request the card and tab dots through `WhileShown`, and
 * `updateCard`/`updateDots` mark them up to date. The timer runs from show to hide; `caughtUp_`
 * lets `bringUpToDate` and `showEvent` share one snapshot per opening.
 */
#include "ui/panel/MenuView.h"

#include "analytics/Analytics.h"
#include "app/AppModel.h"
#include "ui/PanelProbe.h"
#include "app/SetupChecks.h"
#include "platform/Runtime.h"
#include "ui/panel/AnalyticsAskCard.h"
#include "ui/panel/AnalyticsNoticeCard.h"
#include "ui/panel/AppsTab.h"
#include "ui/panel/DeveloperTab.h"
#include "ui/panel/MacTab.h"
#include "ui/panel/model/AnalyticsCopy.h"
#include "ui/panel/model/AwakeMode.h"
#include "ui/panel/model/PanelTabsModel.h"
#include "ui/panel/NowTab.h"
#include "ui/panel/OpenWindowButton.h"
#include "ui/panel/OverlayScrollBar.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/PanelTabs.h"
#include "ui/panel/ScrollEndFade.h"
#include "ui/panel/Theme.h"
#include "ui/panel/model/PanelTabsModel.h"
#include "ui/WhileShown.h"
#include "ui/WindowRouter.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

namespace {
constexpr int kTabRowSpacing = 6;
} // namespace

MenuView::MenuView(AppModel& model, std::optional<MachineStatus> status, PanelTab tab,
                   QWidget* parent)
    : QWidget(parent), model_(model), status_(std::move(status)), tab_(tab),
      cardShown_(new WhileShown(this, [this] { updateCard(); })),
      dotsShown_(new WhileShown(this, [this] { updateDots(); })) {
    provider_ = [m = &model] { return m->statusPayload(); };
    timer_.setInterval(refreshMs);
    connect(&timer_, &QTimer::timeout, this, &MenuView::refreshStatus);

    header_ = new PanelHeader;
    tabs_ = new PanelTabs;
    windowButton_ = new OpenWindowButton;
    notice_ = new AnalyticsNoticeCard(model.analytics());
    ask_ = new AnalyticsAskCard(model.analytics());
    now_ = new NowTab;
    apps_ = new AppsTab;
    developer_ = new DeveloperTab;
    mac_ = new MacTab(model);

    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(kTabRowSpacing);
    tabRow->addWidget(tabs_, 1, Qt::AlignVCenter);
    tabRow->addWidget(windowButton_, 0, Qt::AlignVCenter);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(spacing);
    // Every body is in one layout, but only the selected tab's body is visible, and at most one
    // card, so hidden parts take no room.
    for (QWidget* w : {static_cast<QWidget*>(notice_), static_cast<QWidget*>(ask_),
                       static_cast<QWidget*>(now_), static_cast<QWidget*>(apps_),
                       static_cast<QWidget*>(developer_), static_cast<QWidget*>(mac_)})
        body->addWidget(w);
    body->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed body height keeps the panel the same size on every tab; taller content scrolls.
    scroll_->setFixedHeight(bodyHeight);
    scroll_->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(header_);
    column->addLayout(tabRow);
    column->addWidget(scroll_);
    // A slim bar like the overlay indicators of other desktops, rather than a full bar with
    // arrows that narrows the body whenever it scrolls; it sits in the panel's right padding,
    // clear of the cards' borders. The content cut by the body's bottom edge fades out, so a
    // card half in sight reads as more below.
    OverlayScrollBar::attach(scroll_, this);
    ScrollEndFade::attach(scroll_, [](const Theme& theme) { return theme.windowBackground(); });
    setFixedWidth(panelWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoFillBackground(true);

    header_->attach(model);
    now_->attach(model);
    developer_->attach(model);

    connect(tabs_, &PanelTabs::tabPicked, this, &MenuView::setTab);
    connect(now_, &NowTab::tabPicked, this, &MenuView::setTab);
    connect(now_, &NowTab::settingsRequested, this, [] { WindowRouter::current().openSettings(); });

    Analytics& analytics = model.analytics();
    // Each of these four analytics changes only requests the card; the card is remade in
    // `updateCard`.
    for (auto signal : {&Analytics::countingChanged, &Analytics::consentChanged,
                        &Analytics::noticeAcknowledgedChanged, &Analytics::noticeShownChanged})
        connect(&analytics, signal, this, [this] { cardShown_->request(); });
    PanelTabsModel::observe(model, this, [this] { dotsShown_->request(); });

    // The probe's tab requests carry the tab's name exactly as written ("Developer").
    connect(&PanelProbe::instance(), &PanelProbe::tabNoteArrived, this,
            [this](const QVariant& object) {
                // A payload that is not a string, or a name that matches no tab, is ignored.
                if (object.metaType() != QMetaType::fromType<QString>()) return;
                if (auto picked = panelTabFromRawValue(object.toString())) setTab(*picked);
            });

    // Initial state: the card, the tab bar's selection, only the selected body visible, that body
    // fed, then the dots.
    updateCard();
    tabs_->setTab(tab_);
    for (PanelTab t : allPanelTabs)
        bodyOf(t)->setVisible(t == tab_);
    feedCurrent();
    updateDots();
}

MenuView::~MenuView() = default;

QString MenuView::countdown(double seconds) {
    return AwakeMode::countdown(seconds);
}

void MenuView::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    // Clearing `fed_` marks every tab stale. For example, a new snapshot while Apps is selected
    // feeds Apps now, and Now gets it only when picked.
    fed_.clear();
    feedCurrent();
    updateDots();
    emit statusChanged();
}

void MenuView::setTab(PanelTab tab) {
    // Picking the selected tab does nothing, and no `tabChanged` is emitted.
    if (tab == tab_) return;
    QWidget* before = bodyOf(tab_);
    tab_ = tab;
    tabs_->setTab(tab);
    // The picked body is fed before it is made visible, so it first appears with the current
    // snapshot.
    feedCurrent();
    // What fell behind on the picked tab while it was hidden is made before it is drawn.
    if (WhileShown::onScreen(this)) WhileShown::catchUp(bodyOf(tab));
    // Hiding the old body first means the layout never holds two tab bodies at once.
    before->setVisible(false);
    bodyOf(tab)->setVisible(true);
    emit tabChanged(tab);
}

void MenuView::setSnapshotProvider(SnapshotProvider provider) {
    provider_ = std::move(provider);
}

void MenuView::setTerminate(std::function<void()> terminate) {
    mac_->setTerminate(std::move(terminate));
}

QWidget* MenuView::currentBody() const {
    return bodyOf(tab_);
}

QWidget* MenuView::bodyOf(PanelTab tab) const {
    switch (tab) {
    case PanelTab::now:
        return now_;
    case PanelTab::apps:
        return apps_;
    case PanelTab::developer:
        return developer_;
    case PanelTab::mac:
        return mac_;
    }
    // A value outside the four cases falls back to the Now body.
    return now_;
}

void MenuView::feedCurrent() {
    // `insert` fails when the tab already has the current snapshot, so picking it again does not
    // feed it twice.
    if (!fed_.insert(tab_).second) return;
    switch (tab_) {
    case PanelTab::now:
        now_->setStatus(status_);
        break;
    case PanelTab::apps:
        apps_->setStatus(status_);
        break;
    case PanelTab::developer:
        developer_->setStatus(status_);
        break;
    case PanelTab::mac:
        break; // reads the live services only
    }
}

void MenuView::refreshStatus() {
    // In an inert process the first tick stops the timer and builds no snapshot.
    if (Runtime::inert.load()) {
        timer_.stop();
        return;
    }
    // If the provider was set empty, ticks do nothing.
    if (provider_) setStatus(provider_());
}

void MenuView::updateCard() {
    cardShown_->upToDate();
    const AnalyticsCopy::Card card = AnalyticsCopy::card(model_.analytics());
    // The question never shows while the notice is up, so hiding first keeps one at a time.
    notice_->setVisible(card == AnalyticsCopy::Card::notice);
    ask_->setVisible(card == AnalyticsCopy::Card::ask);
}

void MenuView::updateDots() {
    dotsShown_->upToDate();
    tabs_->setDots(PanelTabsModel::dots(model_, status_));
}

void MenuView::bringUpToDate() {
    // Builds a snapshot only when the timer is not already running, and `caughtUp_` tells the
    // coming `showEvent` not to build another.
    if (!Runtime::inert.load() && !timer_.isActive()) {
        refreshStatus();
        caughtUp_ = true;
    }
    WhileShown::catchUp(this);
}

void MenuView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.setup().refresh();
    // The first snapshot is built at once (unless it was just built for the opening), then one
    // every few seconds while on screen.
    if (Runtime::inert.load() || timer_.isActive()) return;
    // `std::exchange` reads and clears the flag in one step, so the skip covers this one opening
    // only.
    if (!std::exchange(caughtUp_, false)) refreshStatus();
    timer_.start();
}

void MenuView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void MenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change of height is written to the probe's log; the same height again writes nothing.
    if (event->size().height() == reportedHeight_) return;
    reportedHeight_ = event->size().height();
    PanelProbe::write(QStringLiteral("content height ") + PanelProbe::decimal(reportedHeight_));
}
