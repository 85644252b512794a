#include "awake/AwakeEngine.h"

#include "app/Runtime.h"
#include "platform/Defaults.h"

#include <climits>
#include <cmath>
#include <QTimer>

namespace {
const QString kKeepScreenOn = QStringLiteral("keepScreenOn");
const QString kLidOverride = QStringLiteral("lidOverride");
const QString kLidAssertionWasActive = QStringLiteral("lidAssertionWasActive");
const QString kSystemHoldName = QStringLiteral("Tolvenor: keeping Mac awake");
const QString kDisplayHoldName = QStringLiteral("Tolvenor: keeping screen on");

platform::PowerControl& power() {
    return platform::PowerControl::current();
}
} // namespace

platform::Defaults& AwakeEngine::defaultStore() {
    return platform::Defaults::standard();
}

AwakeEngine::AwakeEngine(platform::Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    keepScreenOn_ = defaults_.boolValue(kKeepScreenOn).value_or(false);
    lidOverride_ = defaults_.boolValue(kLidOverride).value_or(false);

    deadlineTimer_ = new QTimer(this);
    deadlineTimer_->setSingleShot(true);
    deadlineTimer_->setTimerType(Qt::PreciseTimer);
    connect(deadlineTimer_, &QTimer::timeout, this, &AwakeEngine::deadlineReached);

    if (Runtime::inert.load()) return;
    // A run that ended while the lid-closed mode was on left it on: switch it off.
    if (defaults_.boolValue(kLidAssertionWasActive).value_or(false)) {
        switchLidMode(false);
        defaults_.set(kLidAssertionWasActive, false);
    }
    probeLidSupport();
}

AwakeEngine::~AwakeEngine() {
    // The owner normally calls shutdown() first; an engine that goes away without it still
    // gives back what it holds.
    if (systemAssertion_ != 0) power().releaseHold(systemAssertion_);
    if (displayAssertion_ != 0) power().releaseHold(displayAssertion_);
    if (lidAssertionActive_ && switchLidMode(false)) defaults_.set(kLidAssertionWasActive, false);
}

// ---- setters ---------------------------------------------------------------------------

void AwakeEngine::setKeepScreenOn(bool on) {
    const bool changed = keepScreenOn_ != on;
    keepScreenOn_ = on;
    if (changed) emit keepScreenOnChanged();
    defaults_.set(kKeepScreenOn, on);
    apply();
}

void AwakeEngine::setLidOverride(bool on) {
    const bool changed = lidOverride_ != on;
    lidOverride_ = on;
    if (changed) emit lidOverrideChanged();
    defaults_.set(kLidOverride, on);
    apply();
}

void AwakeEngine::setManualOn(bool on) {
    const bool changed = manualOn_ != on;
    manualOn_ = on;
    if (changed) emit manualOnChanged();
    apply();
}

void AwakeEngine::setAgentHold(bool on) {
    const bool changed = agentHold_ != on;
    agentHold_ = on;
    if (changed) emit agentHoldChanged();
    apply();
}

void AwakeEngine::setGuardrailBlocked(bool blocked) {
    const bool old = guardrailBlocked_;
    guardrailBlocked_ = blocked;
    if (old != blocked) emit guardrailBlockedChanged();
    // The guardrail just released a hold that was in force. (The home platform also plays a
    // named system sound here; this one has no sound player, so nothing is played.)
    const bool wasHolding = (manualOn_ || agentHold_) && !thermalBlocked_;
    if (!old && blocked && wasHolding) setGuardrailTrippedWhileHolding(true);
    apply();
}

void AwakeEngine::setGuardrailTrippedWhileHolding(bool tripped) {
    if (guardrailTrippedWhileHolding_ == tripped) return;
    guardrailTrippedWhileHolding_ = tripped;
    emit guardrailTrippedWhileHoldingChanged();
}

void AwakeEngine::setThermalBlocked(bool blocked) {
    const bool changed = thermalBlocked_ != blocked;
    thermalBlocked_ = blocked;
    if (changed) emit thermalBlockedChanged();
    apply();
}

void AwakeEngine::setDeadline(std::optional<QDateTime> deadline) {
    const bool changed = deadline_ != deadline;
    deadline_ = std::move(deadline);
    if (changed) emit deadlineChanged();
    rescheduleDeadline();
}

void AwakeEngine::setLidAssertionActive(bool active) {
    if (lidAssertionActive_ == active) return;
    lidAssertionActive_ = active;
    emit lidAssertionActiveChanged();
}

void AwakeEngine::setLidSupportReady(bool ready) {
    if (lidSupportReady_ == ready) return;
    lidSupportReady_ = ready;
    emit lidSupportReadyChanged();
}

void AwakeEngine::setLidSetupFixture(std::optional<LidSetup> fixture) {
    if (lidSetupFixture_ == fixture) return;
    lidSetupFixture_ = fixture;
    emit lidSetupFixtureChanged();
}

// ---- derived ---------------------------------------------------------------------------

bool AwakeEngine::isHolding() const {
    return (manualOn_ || agentHold_) && !guardrailBlocked_ && !thermalBlocked_;
}

std::optional<double> AwakeEngine::remaining() const {
    if (!manualOn_ || !deadline_) return std::nullopt;
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(*deadline_);
    return std::max<qint64>(ms, 0) / 1000.0;
}

AwakeEngine::LidSetup AwakeEngine::lidSetup() const {
    if (lidSetupFixture_) return *lidSetupFixture_;
    if (lidSupportReady_) return LidSetup::ready;
    if (power().lidSetupInstalled()) return LidSetup::broken;
    return LidSetup::notInstalled;
}

// ---- operations ------------------------------------------------------------------------

void AwakeEngine::startManual(std::optional<double> duration) {
    setGuardrailTrippedWhileHolding(false);
    if (duration) {
        // Any number is accepted (0 or less ends the hold at once); only values a date cannot
        // hold are brought into range.
        double seconds = std::isnan(*duration) ? 0 : std::clamp(*duration, -1e12, 1e12);
        setDeadline(QDateTime::currentDateTimeUtc().addMSecs(qint64(std::llround(seconds * 1000))));
    } else {
        setDeadline(std::nullopt);
    }
    setManualOn(true);
}

void AwakeEngine::shutdown() {
    setManualOn(false);
    setAgentHold(false);
    apply();
    // Once more directly, in case our own record of the mode was out of step.
    if (lidSupportReady_) switchLidMode(false);
}

void AwakeEngine::probeLidSupport() {
    if (lidAssertionActive_ || Runtime::inert.load()) return;
    setLidSupportReady(switchLidMode(false));
}

void AwakeEngine::installLidSupport() {
    if (Runtime::inert.load()) return;
    if (!power().installLidSetup()) return;
    probeLidSupport();
    if (lidSupportReady_) setLidOverride(true);
}

void AwakeEngine::removeLidSupport() {
    if (Runtime::inert.load()) return;
    if (lidSupportReady_) switchLidMode(false);
    power().removeLidSetup();
    // Still installed means the removal was cancelled: nothing changes.
    if (!power().lidSetupInstalled()) {
        setLidOverride(false);
        setLidSupportReady(false);
    }
}

std::optional<bool> AwakeEngine::clamshellClosed() {
    return power().lidClosed();
}

// ---- applying --------------------------------------------------------------------------

void AwakeEngine::apply() {
    if (Runtime::inert.load()) return;
    const bool holding = isHolding();

    // A hold that is already in force is kept, never taken twice; one that could not be taken
    // stays 0 and is tried again at the next apply.
    if (holding && systemAssertion_ == 0) {
        systemAssertion_ = power().createSystemHold(kSystemHoldName);
    } else if (!holding && systemAssertion_ != 0) {
        power().releaseHold(systemAssertion_);
        systemAssertion_ = 0;
    }

    // Agents alone never keep the display on.
    const bool displayWanted = holding && manualOn_ && keepScreenOn_;
    if (displayWanted && displayAssertion_ == 0) {
        displayAssertion_ = power().createDisplayHold(kDisplayHoldName);
    } else if (!displayWanted && displayAssertion_ != 0) {
        power().releaseHold(displayAssertion_);
        displayAssertion_ = 0;
    }

    setLid(holding && lidOverride_ && lidSupportReady_);
}

void AwakeEngine::setLid(bool wanted) {
    if (wanted == lidAssertionActive_) return;
    if (switchLidMode(wanted)) {
        setLidAssertionActive(wanted);
        defaults_.set(kLidAssertionWasActive, wanted);
    } else if (wanted) {
        // The mode cannot be had any more: say so, so the setup is offered again. A failed
        // switch off changes nothing and is tried again at the next apply.
        setLidSupportReady(false);
    }
}

bool AwakeEngine::switchLidMode(bool on) {
    return power().switchLidClosedMode(on);
}

void AwakeEngine::rescheduleDeadline() {
    deadlineTimer_->stop();
    if (!deadline_) return;
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(*deadline_);
    // A timer cannot wait longer than INT_MAX milliseconds (about 24 days); a later deadline is
    // reached in steps.
    deadlineTimer_->start(int(std::clamp<qint64>(ms, 0, INT_MAX)));
}

void AwakeEngine::deadlineReached() {
    if (deadline_ && QDateTime::currentDateTimeUtc() < *deadline_) {
        rescheduleDeadline();
        return;
    }
    setDeadline(std::nullopt);
    setManualOn(false);
}
