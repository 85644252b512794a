/*
 * Reads the machine's internal battery from the platform's power-source descriptions, publishes
 * each reading through setters that signal only on change, and turns the readings into the
 * engine's guardrail veto. start() sets up the periodic reading and the change notices. Every
 * read() ends in evaluate(), and so does each change to the two settings. evaluate() compares the
 * new verdict with the engine's current guardrailBlocked() and holdInForce(), both read before
 * anything changes, to decide whether to notify and whether to flip the veto. Both settings are
 * loaded from and saved to the defaults store.
 */
#include "awake/BatteryMonitor.h"

#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "platform/Defaults.h"
#include "platform/PowerSources.h"
#include "platform/Runtime.h"

#include <limits>
#include <QTimer>

namespace {

const QString kEnabledKey = QStringLiteral("guardrailEnabled");
const QString kThresholdKey = QStringLiteral("guardrailThreshold");
constexpr int kReadIntervalMs = 15'000;

// A whole number of the description, when the key holds one.
std::optional<qint64> integer(const QVariantMap& d, const char* key) {
    // Only integer-typed values count, so a double or a string gives none. A ULongLong above the
    // qint64 maximum gives none rather than turning negative. UInt always fits in qint64.
    const QVariant v = d.value(QString::fromLatin1(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

// Narrows to int, giving none when the value is absent or outside the int range (3'000'000'000,
// for example), so the caller's fallback applies.
std::optional<int> fitsInt(std::optional<qint64> v) {
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

} // namespace

BatteryMonitor::BatteryMonitor(AwakeEngine& engine, Notifier& notifier, QObject* parent)
    : BatteryMonitor(engine, notifier, platform::Defaults::standard(), parent) {}

BatteryMonitor::BatteryMonitor(AwakeEngine& engine, Notifier& notifier,
                               platform::Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), engine_(engine), notifier_(notifier) {
    // The guardrail is on by default. The threshold is 20 when it is unset, not an integer or too
    // large for an int.
    guardrailEnabled_ = defaults_.boolValue(kEnabledKey).value_or(true);
    threshold_ = fitsInt(defaults_.intValue(kThresholdKey)).value_or(20);
}

void BatteryMonitor::start() {
    // An inert process reads nothing. A second call is ignored because timer_ is already set, so
    // no second timer or notice subscription is made.
    if (Runtime::inert || timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(kReadIntervalMs);
    connect(timer_, &QTimer::timeout, this, &BatteryMonitor::read);
    timer_->start();
    // The first reading is taken now, so the values and the veto do not wait out the first
    // 15-second interval.
    read();
    // Without change notices the timer alone keeps the readings fresh.
    platform::PowerSources::current().notifyChanges(this, [this] { read(); });
}

void BatteryMonitor::setGuardrailEnabled(bool enabled) {
    if (guardrailEnabled_ != enabled) {
        guardrailEnabled_ = enabled;
        emit guardrailEnabledChanged();
    }
    defaults_.set(kEnabledKey, enabled);
    // Evaluating here applies a new setting at once: raising the threshold from 20 to 30 while on
    // battery at 25% vetoes holds immediately.
    evaluate();
}

void BatteryMonitor::setThreshold(int percent) {
    if (threshold_ != percent) {
        threshold_ = percent;
        emit thresholdChanged();
    }
    defaults_.set(kThresholdKey, qint64(percent));
    evaluate();
}

// Goes through the same setters, but leaves lastPower_ alone and calls no onPowerChange.
void BatteryMonitor::fixture(bool hasBattery, int percent, bool onAC, bool charging) {
    setHasBattery(hasBattery);
    setPercent(percent);
    setOnAC(onAC);
    setCharging(charging);
}

void BatteryMonitor::read() {
    // Worked out whole before anything is published, so observers never see a battery
    // vanish and come back within one reading.
    bool found = false;
    // The locals start from the published values, so when no battery is found the last readings
    // stay as they are and only hasBattery turns false.
    int percent = percent_;
    bool onAC = onAC_;
    bool charging = charging_;
    std::optional<int> minutes = minutesRemaining_;

    if (auto sources = platform::PowerSources::current().descriptions()) {
        for (const QVariantMap& d : *sources) {
            if (d.isEmpty()) continue;
            const QVariant type = d.value(QString::fromLatin1(platform::PowerSourceKey::type));
            if (type.typeId() != QMetaType::QString ||
                type.toString() != QLatin1String(platform::PowerSourceValue::internalBattery))
                continue;
            // With several internal batteries the last one's values stand.
            found = true;
            // A missing or non-integer capacity reads as 100%.
            percent = fitsInt(integer(d, platform::PowerSourceKey::currentCapacity)).value_or(100);
            const QVariant state =
                d.value(QString::fromLatin1(platform::PowerSourceKey::powerSourceState));
            // Only the AC power state counts as on AC; a missing or unknown state counts as on
            // battery.
            onAC = state.typeId() == QMetaType::QString &&
                   state.toString() == QLatin1String(platform::PowerSourceValue::acPower);
            const QVariant isCharging =
                d.value(QString::fromLatin1(platform::PowerSourceKey::isCharging));
            charging = isCharging.typeId() == QMetaType::Bool && isCharging.toBool();
            auto time = fitsInt(integer(d, charging ? platform::PowerSourceKey::timeToFullCharge
                                                    : platform::PowerSourceKey::timeToEmpty));
            // The key depends on charging, time to full versus time to empty. Values below 1
            // (zero, or negative placeholders) become none.
            minutes = time && *time >= 1 ? time : std::nullopt;
        }
    }

    setHasBattery(found);
    // Without a battery, neither the readings nor lastPower_ change, so a battery that comes back
    // is compared with its last known power state.
    if (found) {
        setPercent(percent);
        setOnAC(onAC);
        setCharging(charging);
        setMinutesRemaining(minutes);
        const std::pair<bool, bool> power{onAC, charging};
        // The first reading with a battery only records the pair. A later change, such as (true,
        // true) to (true, false) when charging stops, calls onPowerChange.
        if (lastPower_ && *lastPower_ != power && onPowerChange) onPowerChange();
        lastPower_ = power;
    }
    evaluate();
}

void BatteryMonitor::evaluate() {
    // With the threshold at 20 and the machine on battery, 20% blocks while 21% does not. On AC
    // nothing blocks.
    const bool blocked = guardrailEnabled_ && hasBattery_ && !onAC_ && percent_ <= threshold_;
    // Both read before anything changes: the hold that is about to be released. Only a hold
    // the system granted is released; a hold merely wished for (refused, or not answered yet)
    // was never in force, and telling the person it was let go would be untrue.
    if (blocked && !engine_.guardrailBlocked() && engine_.holdInForce())
        notifier_.guardrailTripped(percent_);
    // The engine setter runs only on a real change of the veto.
    if (engine_.guardrailBlocked() != blocked) engine_.setGuardrailBlocked(blocked);
}

void BatteryMonitor::setHasBattery(bool value) {
    if (hasBattery_ == value) return;
    hasBattery_ = value;
    emit hasBatteryChanged();
}

void BatteryMonitor::setPercent(int value) {
    if (percent_ == value) return;
    percent_ = value;
    emit percentChanged();
}

void BatteryMonitor::setOnAC(bool value) {
    if (onAC_ == value) return;
    onAC_ = value;
    emit onACChanged();
}

void BatteryMonitor::setCharging(bool value) {
    if (charging_ == value) return;
    charging_ = value;
    emit chargingChanged();
}

void BatteryMonitor::setMinutesRemaining(std::optional<int> value) {
    if (minutesRemaining_ == value) return;
    minutesRemaining_ = value;
    emit minutesRemainingChanged();
}
