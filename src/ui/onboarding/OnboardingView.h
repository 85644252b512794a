#pragma once
// The onboarding's root view, 500 x 460 points: the step dots, the current step and the
// button bar. It reads the services through the model and redraws when they report a change;
// while it is on screen it has the phone link re-read every 10 seconds on the iPhone step.

#include "ui/onboarding/model/OnboardingFlowModel.h"
#include "ui/onboarding/OnboardingStep.h"

#include <functional>
#include <memory>
#include <QWidget>
#include <vector>

class AppModel;
class PushButton;
class PhoneLinkRefresh;
class QHBoxLayout;
class QVBoxLayout;
class StepDots;
class WhileShown;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int viewWidth = 500;
    static constexpr int viewHeight = 460;

    // `close` closes whatever hosts the view; "Done" runs it. None does nothing.
    OnboardingView(AppModel& model, Onboarding::Step step, std::function<void()> close = {},
                   QWidget* parent = nullptr);
    ~OnboardingView() override;

    Onboarding::Step step() const { return step_; }
    // Moves `by` steps among the visible ones; nothing happens off either end or from a step
    // that is not visible.
    void go(int by);
    // Runs the bar's default button, if the step has one (the Return key).
    void activateDefault();
    // Reads everything afresh.
    void refresh();

    const OnboardingFlowModel& flow() const { return flow_; }
    StepDots* dots() const { return dots_; }
    // The current step's view.
    QWidget* stepView() const { return stepView_; }
    const std::vector<PushButton*>& buttons() const { return buttons_; }
    PhoneLinkRefresh& phoneRefresh() const { return *refresh_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setStep(Onboarding::Step step);
    void buildStep();
    void rebuildBar();
    void run(OnboardingFlowModel::Action action);
    OnboardingFlowModel::Inputs inputs() const;

    AppModel& model_;
    WhileShown* shown_ = nullptr;
    Onboarding::Step step_;
    std::function<void()> close_;
    OnboardingFlowModel flow_;
    StepDots* dots_;
    QVBoxLayout* area_;
    QWidget* stepView_ = nullptr;
    QHBoxLayout* bar_;
    std::vector<PushButton*> buttons_;
    std::vector<OnboardingFlowModel::Button> barShown_;
    std::unique_ptr<PhoneLinkRefresh> refresh_;
};
