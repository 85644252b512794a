#include "awake/AwakeEngine.h"

#include "platform/Defaults.h"
#include "platform/OffMainThread.h"
#include "platform/Runtime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <QPointer>
#include <QtGlobal>
#include <QTimer>

namespace {
const QString kKeepScreenOn = QStringLiteral("keepScreenOn");
const QString kLidOverride = QStringLiteral("lidOverride");
const QString kLidAssertionWasActive = QStringLiteral("lidAssertionWasActive");
const QString kSystemHoldName = QStringLiteral("Tolvenor: keeping this computer awake");
const QString kDisplayHoldName = QStringLiteral("Tolvenor: keeping screen on");
// How often a timed hold is compared with the wall clock, besides its own timer (which stops
// counting while the machine sleeps).
constexpr int kDeadlineCheckMs = 30'000;

platform::PowerControl& power() {
    return platform::PowerControl::current();
}
} // namespace

platform::Defaults& AwakeEngine::defaultStore() {
    return platform::Defaults::standard();
}

AwakeEngine::AwakeEngine(platform::Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    keepScreenOn_ = defaults_.boolValue(kKeepScreenOn).value_or(false);
    lidOverride_ = defaults_.boolValue(kLidOverride).value_or(false);

    deadlineTimer_ = new QTimer(this);
    deadlineTimer_->setSingleShot(true);
    deadlineTimer_->setTimerType(Qt::PreciseTimer);
    connect(deadlineTimer_, &QTimer::timeout, this, &AwakeEngine::deadlineReached);
    deadlineCheck_ = new QTimer(this);
    deadlineCheck_->setInterval(kDeadlineCheckMs);
    connect(deadlineCheck_, &QTimer::timeout, this, &AwakeEngine::checkDeadline);

    for (HoldKind kind : {HoldKind::system, HoldKind::display}) {
        QTimer* retry = new QTimer(this);
        retry->setSingleShot(true);
        connect(retry, &QTimer::timeout, this, [this, kind] {
            reconcile(kind, kind == HoldKind::system ? isHolding() : displayWanted());
        });
        slot(kind).retry = retry;
    }

    if (Runtime::inert.load()) return;
    auto onResume = [self = QPointer<AwakeEngine>(this)] {
        if (self) self->checkDeadline();
    };
    platform::PowerControl& p = power();
    if (p.answersAtOnce()) {
        resume_ = p.followResume(onResume);
    } else {
        // Subscribing connects to the system bus and asks it who answers for the signal: never
        // on the main thread. A resume before the subscription is in place is simply missed;
        // the half-minute check still ends a timed hold that ran out meanwhile.
        OffMainThread::run(
            this, OffMainThread::utility, [&p, onResume] { return p.followResume(onResume); },
            [](AwakeEngine* engine, std::unique_ptr<platform::PowerControl::Subscription> s) {
                engine->resume_ = std::move(s);
            });
    }
    // A run that ended while the lid-closed mode was on left it on: switch it off.
    if (defaults_.boolValue(kLidAssertionWasActive).value_or(false)) {
        switchLidMode(false);
        defaults_.set(kLidAssertionWasActive, false);
    }
    probeLidSupport();
}

AwakeEngine::~AwakeEngine() {
    // The owner normally calls shutdown() first; an engine that goes away without it still
    // gives back what it holds. Requests still out are given back when they are answered.
    if (system_.id != 0) power().releaseHold(system_.id);
    if (display_.id != 0) power().releaseHold(display_.id);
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

void AwakeEngine::setLidSetupRefusal(const QString& why) {
    if (lidSetupRefusal_ == why) return;
    lidSetupRefusal_ = why;
    emit lidSetupRefusalChanged();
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

bool AwakeEngine::holdInForce() const {
    // Inert, the engine asks the system for nothing; the state gallery shows what the person
    // sees once a hold is granted.
    if (Runtime::inert.load()) return isHolding();
    return holdInForce_;
}

bool AwakeEngine::requestsInFlight() const {
    return system_.pending || display_.pending || lidPending_ || probePending_;
}

bool AwakeEngine::displayWanted() const {
    // Agents alone never keep the display on.
    return isHolding() && manualOn_ && keepScreenOn_;
}

std::optional<double> AwakeEngine::remaining() const {
    if (!manualOn_ || !deadline_) return std::nullopt;
    const qint64 ms = clock_().msecsTo(*deadline_);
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
        setDeadline(clock_().addMSecs(qint64(std::llround(seconds * 1000))));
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
    if (lidAssertionActive_ || Runtime::inert.load() || probePending_) return;
    probePending_ = true;
    ask([](platform::PowerControl& p) { return p.probeLidClosedMode(); },
        [](AwakeEngine* e, const platform::PowerControl::LidAnswer& answer) {
            e->lidProbed(answer);
        },
        [](platform::PowerControl&, const platform::PowerControl::LidAnswer&) {});
}

void AwakeEngine::lidProbed(const platform::PowerControl::LidAnswer& answer) {
    probePending_ = false;
    // A mode switched on meanwhile answers the question by itself.
    if (!lidAssertionActive_) setLidSupportReady(answer.available);
    // The person pressed "Set up…": a refusal must show, not leave the button as it was.
    if (overrideAfterProbe_ && !lidSupportReady_)
        setLidSetupRefusal(answer.whyNot.isEmpty() ? QStringLiteral("the system refused")
                                                   : answer.whyNot);
    else if (lidSupportReady_)
        setLidSetupRefusal({});
    const bool overrideNow = overrideAfterProbe_ && lidSupportReady_;
    overrideAfterProbe_ = false;
    if (overrideNow)
        setLidOverride(true); // saves and re-applies
    else if (!Runtime::inert.load())
        setLid(isHolding() && lidOverride_ && lidSupportReady_);
}

void AwakeEngine::installLidSupport() {
    if (Runtime::inert.load()) return;
    setLidSetupRefusal({});
    if (!power().installLidSetup()) {
        setLidSetupRefusal(QStringLiteral("there is nothing to set it up with here"));
        return;
    }
    if (lidAssertionActive_) {
        // The mode is in force, so it works: nothing to probe.
        setLidOverride(true);
        return;
    }
    // Once the probe says the mode works, the person gets it at once.
    overrideAfterProbe_ = true;
    probeLidSupport();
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

template <typename Work, typename Then, typename Unclaimed>
void AwakeEngine::ask(Work work, Then then, Unclaimed unclaimed) {
    platform::PowerControl& p = power();
    if (p.answersAtOnce()) {
        then(this, work(p));
        return;
    }
    OffMainThread::run(
        this, OffMainThread::userInitiated, [&p, work = std::move(work)] { return work(p); },
        std::move(then),
        [&p, unclaimed = std::move(unclaimed)](auto result) { unclaimed(p, std::move(result)); });
}

void AwakeEngine::apply() {
    if (Runtime::inert.load()) return;
    reconcile(HoldKind::system, isHolding());
    reconcile(HoldKind::display, displayWanted());
    setLid(isHolding() && lidOverride_ && lidSupportReady_);
    updateHoldInForce();
}

void AwakeEngine::reconcile(HoldKind kind, bool wanted) {
    HoldSlot& s = slot(kind);
    if (wanted) {
        // A hold in force is kept, never taken twice; one asked for already is awaited. A
        // refused one is asked for again now, whatever its backoff says: an input changed.
        if (s.id == 0 && !s.pending) request(kind);
        return;
    }
    s.retry->stop();
    s.failures = 0;
    s.reported = false;
    if (s.id != 0) {
        // Giving back never waits on the other program.
        power().releaseHold(s.id);
        s.id = 0;
    }
}

void AwakeEngine::request(HoldKind kind) {
    HoldSlot& s = slot(kind);
    s.retry->stop();
    s.pending = true;
    const bool system = kind == HoldKind::system;
    ask(
        [system](platform::PowerControl& p) {
            return system ? p.takeSystemHold(kSystemHoldName) : p.takeDisplayHold(kDisplayHoldName);
        },
        [kind](AwakeEngine* e, platform::PowerControl::Grant grant) {
            e->answered(kind, std::move(grant));
        },
        // The engine went away meanwhile: a grant must not be left behind with nobody to give
        // it back.
        [](platform::PowerControl& p, platform::PowerControl::Grant grant) {
            if (grant.id != 0) p.releaseHold(grant.id);
        });
}

void AwakeEngine::answered(HoldKind kind, platform::PowerControl::Grant grant) {
    HoldSlot& s = slot(kind);
    s.pending = false;
    const bool wanted =
        !Runtime::inert.load() && (kind == HoldKind::system ? isHolding() : displayWanted());
    const char* what = kind == HoldKind::system ? "keep the computer awake" : "keep the screen on";
    if (grant.id != 0) {
        if (!wanted || s.id != 0) {
            // No longer wanted (or somehow held twice): given back at once, never dropped.
            power().releaseHold(grant.id);
        } else {
            s.id = grant.id;
            if (s.reported) qInfo("Tolvenor: able to %s again", what);
            s.failures = 0;
            s.reported = false;
        }
    } else if (wanted) {
        // Once to the log, not at every try.
        if (!s.reported)
            qWarning("Tolvenor: cannot %s (%s); trying again", what, qUtf8Printable(grant.whyNot));
        s.reported = true;
        const size_t step = std::min<size_t>(size_t(s.failures), retryDelaysMs_.size() - 1);
        ++s.failures;
        s.retry->start(retryDelaysMs_.empty() ? 60'000 : retryDelaysMs_[step]);
    }
    updateHoldInForce();
}

void AwakeEngine::updateHoldInForce() {
    const bool inForce = system_.id != 0;
    if (inForce == holdInForce_) return;
    holdInForce_ = inForce;
    emit holdInForceChanged();
}

void AwakeEngine::setLid(bool wanted) {
    if (wanted == lidAssertionActive_ || lidPending_) return;
    if (!wanted) {
        // Switching off gives back what we hold and never waits.
        if (switchLidMode(false)) {
            setLidAssertionActive(false);
            defaults_.set(kLidAssertionWasActive, false);
        }
        // A failed switch off changes nothing and is tried again at the next apply.
        return;
    }
    lidPending_ = true;
    ask([](platform::PowerControl& p) { return p.switchLidClosedMode(true); },
        [](AwakeEngine* e, bool ok) { e->lidSwitched(ok); },
        [](platform::PowerControl& p, bool ok) {
            if (ok) p.switchLidClosedMode(false);
        });
}

void AwakeEngine::lidSwitched(bool ok) {
    lidPending_ = false;
    if (!ok) {
        // The mode cannot be had any more: say so, so the setup is offered again.
        setLidSupportReady(false);
        return;
    }
    setLidAssertionActive(true);
    defaults_.set(kLidAssertionWasActive, true);
    // The inputs may have changed while the switch was out.
    setLid(!Runtime::inert.load() && isHolding() && lidOverride_ && lidSupportReady_);
}

bool AwakeEngine::switchLidMode(bool on) {
    return power().switchLidClosedMode(on);
}

void AwakeEngine::rescheduleDeadline() {
    deadlineTimer_->stop();
    if (!deadline_) {
        deadlineCheck_->stop();
        return;
    }
    if (!deadlineCheck_->isActive()) deadlineCheck_->start();
    const qint64 ms = clock_().msecsTo(*deadline_);
    // A timer cannot wait longer than INT_MAX milliseconds (about 24 days); a later deadline is
    // reached in steps.
    deadlineTimer_->start(int(std::clamp<qint64>(ms, 0, INT_MAX)));
}

void AwakeEngine::deadlineReached() {
    if (deadline_ && clock_() < *deadline_) {
        rescheduleDeadline();
        return;
    }
    setDeadline(std::nullopt);
    setManualOn(false);
}

void AwakeEngine::checkDeadline() {
    if (!deadline_ || clock_() < *deadline_) return;
    setDeadline(std::nullopt);
    setManualOn(false);
}

void AwakeEngine::setClock(Clock clock) {
    clock_ = std::move(clock);
    rescheduleDeadline();
}

void AwakeEngine::setRetryDelays(std::vector<int> delaysMs) {
    if (!delaysMs.empty()) retryDelaysMs_ = std::move(delaysMs);
}
