/*
 * Listeners are kept with a QPointer to their context. announceChange calls from a copy, so a
 * listener may add another while being told, and skips any whose context is gone.
 */
#include "platform/fake/FakeThermal.h"

namespace platform {

void FakeThermal::announceChange() {
    const auto listeners = listeners_;
    for (const auto& l : listeners)
        if (l.context && l.onChange) l.onChange();
}

int FakeThermal::listenerCount() const {
    int n = 0;
    for (const auto& l : listeners_)
        if (l.context) ++n;
    return n;
}

bool FakeThermal::notifyStateChanges(QObject* context, std::function<void()> onChange) {
    if (!noticesAvailable_ || !context) return false;
    listeners_.push_back({context, std::move(onChange)});
    return true;
}

} // namespace platform
