/*
 * Listeners are kept with a QPointer to their context. One whose context is destroyed stays in the
 * list, but announceChange skips it and listenerCount() leaves it out.
 */
#include "platform/fake/FakePowerSources.h"

namespace platform {

void FakePowerSources::announceChange() {
    // A copy: a listener may register another while being told.
    const auto listeners = listeners_;
    for (const auto& l : listeners)
        if (l.context && l.onChange) l.onChange();
}

int FakePowerSources::listenerCount() const {
    int n = 0;
    for (const auto& l : listeners_)
        if (l.context) ++n;
    return n;
}

bool FakePowerSources::notifyChanges(QObject* context, std::function<void()> onChange) {
    // Refused when notices are off or the context is null; a refused listener is never stored.
    if (!noticesAvailable_ || !context) return false;
    listeners_.push_back({context, std::move(onChange)});
    return true;
}

// Percent goes to the current-capacity key unchanged, and onAC picks the AC or battery state
// string. The header defaults both times to -1.
QVariantMap FakePowerSources::battery(qint64 percent, bool onAC, bool charging, qint64 toFull,
                                      qint64 toEmpty) {
    return {
        {PowerSourceKey::type, QString::fromLatin1(PowerSourceValue::internalBattery)},
        {PowerSourceKey::currentCapacity, percent},
        {PowerSourceKey::powerSourceState,
         QString::fromLatin1(onAC ? PowerSourceValue::acPower : PowerSourceValue::batteryPower)},
        {PowerSourceKey::isCharging, charging},
        {PowerSourceKey::timeToFullCharge, toFull},
        {PowerSourceKey::timeToEmpty, toEmpty},
    };
}

} // namespace platform
