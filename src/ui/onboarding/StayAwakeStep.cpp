/*
 * Builds one card per stay-awake option from a step model made of the current mode and whether a
 * system tray exists. The cards are created once in the constructor; `refresh` rebuilds the model
 * and hands each existing card its updated option by position. A click applies that card's mode
 * through the model and refreshes right away.
 */
#include "ui/onboarding/StayAwakeStep.h"

#include "ui/onboarding/AwakeOptionCard.h"
#include "ui/onboarding/model/StayAwakeStepModel.h"
#include "ui/onboarding/StepHeader.h"

#include <QSystemTrayIcon>
#include <QVBoxLayout>

StayAwakeStep::StayAwakeStep(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    const StayAwakeStepModel view = StayAwakeStepModel::make(
        Onboarding::awakeMode(model_), QSystemTrayIcon::isSystemTrayAvailable());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new StepHeader(view.header));
    auto* cards = new QVBoxLayout;
    cards->setSpacing(8);
    for (const auto& option : view.options) {
        // Every card shares the one badge from the step model.
        auto* card = new AwakeOptionCard(option, view.badge);
        // Captures the mode by value so each card's click applies its own choice.
        const Onboarding::AwakeMode mode = option.mode;
        connect(card, &AwakeOptionCard::clicked, this, [this, mode] {
            Onboarding::apply(mode, model_);
            // Refreshes right away so the selection moves without waiting for a signal.
            refresh();
        });
        cards->addWidget(card);
        cards_.push_back(card);
    }
    column->addLayout(cards);
}

void StayAwakeStep::refresh() {
    const StayAwakeStepModel view = StayAwakeStepModel::make(
        Onboarding::awakeMode(model_), QSystemTrayIcon::isSystemTrayAvailable());
    // Matches by index and stops at the shorter list, so a model with a different option count
    // never reads past either vector.
    for (size_t i = 0; i < cards_.size() && i < view.options.size(); ++i)
        cards_[i]->setOption(view.options[i]);
}
