/*
 * Root onboarding view that owns the current step's widget and the button bar. A flow model,
 * rebuilt in `refresh` from the step, battery, lid setup and phone link, decides the dots, the
 * buttons and the content alignment. Service signals only request a refresh through `WhileShown`,
 * which defers it until the view is visible. Moving between steps goes through `setStep`, which
 * rebuilds the step widget and then refreshes.
 */
#include "ui/onboarding/OnboardingView.h"

#include "app/AppModel.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "platform/Defaults.h"
#include "ui/onboarding/DoneStep.h"
#include "ui/onboarding/IPhoneStep.h"
#include "ui/onboarding/LidStep.h"
#include "ui/onboarding/model/PhoneLinkRefresh.h"
#include "ui/onboarding/StayAwakeStep.h"
#include "ui/onboarding/StepDots.h"
#include "ui/onboarding/WelcomeStep.h"
#include "ui/panel/PushButton.h"
#include "ui/panel/Theme.h"
#include "ui/WhileShown.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

using Onboarding::Step;

namespace {
// Same key as the window sets on opening; "Done" sets it again.
constexpr const char* completedKey = "onboarding.completed.v1";
}

OnboardingView::OnboardingView(AppModel& model, Step step, std::function<void()> close,
                               QWidget* parent)
    : QWidget(parent), model_(model), step_(step), close_(std::move(close)) {
    setFixedSize(viewWidth, viewHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Polls the phone link only while the iPhone step is current and a cloud service exists;
    // `showEvent` and `hideEvent` start and stop it.
    refresh_ = std::make_unique<PhoneLinkRefresh>([this] { return step_ == Step::iPhone; },
                                                  [this] { return model_.cloud(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 22, 0, 0);
    column->setSpacing(0);
    dots_ = new StepDots;
    column->addWidget(dots_);
    auto* areaHost = new QWidget;
    area_ = new QVBoxLayout(areaHost);
    area_->setContentsMargins(36, 18, 36, 0);
    area_->setSpacing(0);
    // The step area takes all spare height, pushing the bar to the bottom.
    column->addWidget(areaHost, 1);
    bar_ = new QHBoxLayout;
    bar_->setContentsMargins(24, 0, 24, 20);
    bar_->setSpacing(8);
    column->addLayout(bar_);

    // Every input of the dots, the bar and the steps: a change from anywhere shows at once, or
    // when the window is next shown.
    shown_ = new WhileShown(this, [this] { refresh(); });
    const auto changed = [this] { shown_->request(); };
    AwakeEngine& engine = model_.engine();
    for (auto signal : {&AwakeEngine::manualOnChanged, &AwakeEngine::deadlineChanged,
                        &AwakeEngine::lidSupportReadyChanged, &AwakeEngine::lidSetupFixtureChanged})
        connect(&engine, signal, this, changed);
    connect(&model_.watcher(), &AgentWatcher::enabledChanged, this, changed);
    connect(&model_.battery(), &BatteryMonitor::hasBatteryChanged, this, changed);
    // Without a cloud service the phone signals are not connected, and the inputs report the link
    // as unknown.
    if (CloudSync* cloud = model_.cloud())
        for (auto signal :
             {&CloudSync::phoneChanged, &CloudSync::stateChanged, &CloudSync::accountStatusChanged,
              &CloudSync::entitledChanged, &CloudSync::containerChanged})
            connect(cloud, signal, this, changed);

    // Builds the step before the first refresh, so `refresh` finds a step view to update.
    buildStep();
    refresh();
}

OnboardingView::~OnboardingView() = default;

OnboardingFlowModel::Inputs OnboardingView::inputs() const {
    const CloudSync* cloud = model_.cloud();
    return {step_, model_.battery().hasBattery(), model_.engine().lidSetup(),
            cloud ? cloud->phone() : CloudSync::PhoneLink::unknown};
}

void OnboardingView::refresh() {
    // Clears any pending request, since this call does the work it asked for.
    if (shown_) shown_->upToDate();
    flow_ = OnboardingFlowModel::make(inputs());
    dots_->setDots(flow_.dotCount, flow_.wideDot, flow_.dotsLabel);
    // The bar is rebuilt only when the button list differs, so unchanged buttons are not deleted
    // and recreated on every signal.
    if (flow_.buttons != barShown_) rebuildBar();
    // Only the concrete step type's own refresh knows what to reread; exactly one branch matches
    // the current view.
    if (auto* w = qobject_cast<WelcomeStep*>(stepView_))
        w->refresh();
    else if (auto* s = qobject_cast<StayAwakeStep*>(stepView_))
        s->refresh();
    else if (auto* l = qobject_cast<LidStep*>(stepView_))
        l->refresh();
    else if (auto* d = qobject_cast<DoneStep*>(stepView_))
        d->refresh();
    else if (auto* i = qobject_cast<IPhoneStep*>(stepView_))
        i->refresh();
}

void OnboardingView::buildStep() {
    if (stepView_) {
        area_->removeWidget(stepView_);
        stepView_->hide();
        // Later: the click that moved the flow may be running inside the old step.
        stepView_->deleteLater();
    }
    switch (step_) {
    case Step::welcome:
        stepView_ = new WelcomeStep(model_);
        break;
    case Step::stayAwake:
        stepView_ = new StayAwakeStep(model_);
        break;
    case Step::lid:
        stepView_ = new LidStep(model_);
        break;
    case Step::iPhone:
        stepView_ = new IPhoneStep(model_);
        break;
    case Step::done:
        // The done step can jump straight to the iPhone step, even when that skips back past
        // visible steps.
        stepView_ = new DoneStep(model_, [this] { setStep(Step::iPhone); });
        break;
    }
    // Uses a fresh flow model because `flow_` still describes the previous step until `refresh`
    // runs after this.
    const bool top = OnboardingFlowModel::make(inputs()).contentAtTop;
    area_->addWidget(stepView_, 1, top ? Qt::AlignTop : Qt::AlignVCenter);
}

void OnboardingView::rebuildBar() {
    barShown_ = flow_.buttons;
    while (QLayoutItem* item = bar_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deleted later because this can run from a bar button's own click, for example
            // through installLid, then refresh.
            w->deleteLater();
        }
        delete item;
    }
    buttons_.clear();
    bool spaced = false;
    for (const auto& b : flow_.buttons) {
        // Back buttons go to the left of one stretch and every other button to the right; for Back
        // and Continue that gives Back, stretch, Continue.
        if (b.action != OnboardingFlowModel::Action::back && !spaced) {
            bar_->addStretch(1);
            spaced = true;
        }
        auto* button = new PushButton(b.title, PushButton::Size::large);
        button->setDefault(b.isDefault);
        const auto action = b.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] { run(action); });
        bar_->addWidget(button, 0, Qt::AlignVCenter);
        buttons_.push_back(button);
    }
    // A bar with only back buttons, or none, still gets its stretch, which keeps back buttons at
    // the left.
    if (!spaced) bar_->addStretch(1);
}

void OnboardingView::run(OnboardingFlowModel::Action action) {
    switch (action) {
    case OnboardingFlowModel::Action::back:
        go(-1);
        break;
    case OnboardingFlowModel::Action::forward:
        go(+1);
        break;
    case OnboardingFlowModel::Action::installLid:
        model_.engine().installLidSupport();
        // A setup that installed but does not work changes nothing the engine reports.
        refresh();
        break;
    case OnboardingFlowModel::Action::done:
        // Setting the flag here as well keeps it set even if something cleared it after the window
        // opened.
        platform::Defaults::standard().set(QString::fromLatin1(completedKey), true);
        if (close_) close_();
        break;
    }
}

void OnboardingView::go(int by) {
    // An empty result, off either end or from a step that is not visible, leaves the step as it
    // is.
    if (const auto to = OnboardingFlowModel::go(step_, by, model_.battery().hasBattery()))
        setStep(*to);
}

void OnboardingView::setStep(Step step) {
    step_ = step;
    buildStep();
    refresh();
}

void OnboardingView::activateDefault() {
    // Only the first default button found is clicked.
    for (PushButton* b : buttons_)
        if (b->isDefault()) {
            b->click();
            return;
        }
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::of(this).windowBackground());
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~(Qt::KeypadModifier))) {
        activateDefault();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refresh timers run only while the view is visible.
    refresh_->start();
}

void OnboardingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refresh_->stop();
}
