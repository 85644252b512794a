/*
 * Marks the link as copied after a successful write, and emits changed only on the first success.
 */
#include "ui/onboarding/model/IPhoneStepState.h"

IPhoneStepState::IPhoneStepState(QObject* parent) : QObject(parent) {}

IPhoneStepState::~IPhoneStepState() = default;

bool IPhoneStepState::copy(const QString& link, const std::function<bool(const QString&)>& write) {
    // An empty write function counts as a failure, the same as a write that did not take.
    if (!write || !write(link)) return false;
    if (!copied_) {
        copied_ = true;
        emit changed();
    }
    return true;
}
