#include "ui/onboarding/model/IPhoneStepState.h"

#include "ui/onboarding/model/StepTimer.h"

IPhoneStepState::IPhoneStepState(QObject* parent) : QObject(parent), timer_(StepTimer::make()) {}

IPhoneStepState::~IPhoneStepState() = default;

void IPhoneStepState::shown() {
    if (waitedLong_ || timer_->isActive()) return;
    timer_->start(std::chrono::milliseconds(checklistDelayMs), [this] {
        if (waitedLong_) return;
        waitedLong_ = true;
        emit changed();
    });
}

void IPhoneStepState::hidden() {
    timer_->stop();
}

bool IPhoneStepState::waiting() const {
    return timer_->isActive();
}

bool IPhoneStepState::copy(const QString& link, const std::function<bool(const QString&)>& write) {
    if (!write || !write(link)) return false;
    if (!copied_) {
        copied_ = true;
        emit changed();
    }
    return true;
}
