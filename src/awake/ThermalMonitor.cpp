/*
 * Watches the machine's thermal state and acts on it. start() hooks the platform's thermal notices
 * and a 30-second timer to evaluate(). evaluate() refreshes the refined state, runs the heat
 * alert, and then sets or clears the engine's thermal block. The heat alert keeps three things to
 * decide when runningHot() goes out: when the hot spell began, when the last alert went out and at
 * what level. The block is only set while the lid assertion is active, and it is cleared once the
 * state is back at fair or below.
 */
#include "awake/ThermalMonitor.h"

#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "platform/Runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QTimer>

namespace {

using platform::ThermalState;

constexpr int kEvaluateIntervalMs = 30'000;
// A culprit using less than 40 percent of one core is not named.
constexpr double kCulpritMinPercent = 40;

} // namespace

ThermalMonitor::ThermalMonitor(AwakeEngine& engine, Notifier& notifier, QObject* parent)
    : QObject(parent), state_(platform::Thermal::current().processThermalState()), engine_(engine),
      notifier_(notifier), clock_([] { return QDateTime::currentDateTimeUtc(); }) {}

void ThermalMonitor::start() {
    // An inert process never watches. A second call finds the timer and returns, so the notice
    // hook is registered only once.
    if (Runtime::inert || timer_) return;
    platform::Thermal::current().notifyStateChanges(this, [this] { evaluate(); });
    timer_ = new QTimer(this);
    timer_->setInterval(kEvaluateIntervalMs);
    connect(timer_, &QTimer::timeout, this, &ThermalMonitor::evaluate);
    timer_->start();
    // Evaluates at once instead of waiting 30 seconds for the first tick.
    evaluate();
}

void ThermalMonitor::setState(ThermalState state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void ThermalMonitor::setFairSustainedWindow(double seconds) {
    if (fairSustainedWindow_ == seconds) return;
    fairSustainedWindow_ = seconds;
    emit fairSustainedWindowChanged();
}

void ThermalMonitor::setAlertCooldown(double seconds) {
    if (alertCooldown_ == seconds) return;
    alertCooldown_ = seconds;
    emit alertCooldownChanged();
}

ThermalState ThermalMonitor::thermalState() {
    platform::Thermal& thermal = platform::Thermal::current();
    const ThermalState s = thermal.processThermalState();
    return refined(s, thermal.pressureLevel());
}

ThermalState ThermalMonitor::refined(ThermalState s, std::optional<qint64> level) {
    // Example: a level of 0 caps serious down to fair, a fair state under level 35 becomes
    // serious, and level 40 or more is critical whatever the state. No level, or a negative one,
    // leaves `s` unchanged.
    if (!level || *level < 0) return s;
    if (*level == 0) return std::min(s, ThermalState::fair);
    if (*level < 30) return std::max(s, ThermalState::fair);
    if (*level < 40) return std::max(s, ThermalState::serious);
    return ThermalState::critical;
}

void ThermalMonitor::evaluate() {
    setState(thermalState());
    evaluateHeatAlert();

    // The state is set first, so the block follows this evaluation's reading. Once blocked, later
    // calls take the first branch, so the critical notice is sent once per block, not on every
    // 30-second evaluation.
    if (engine_.thermalBlocked()) {
        if (state_ <= ThermalState::fair) engine_.setThermalBlocked(false);
    } else if (state_ > ThermalState::fair && engine_.lidAssertionActive()) {
        engine_.setThermalBlocked(true);
        notifier_.send(QStringLiteral("Thermal cutout"),
                       QStringLiteral("Running hot with the lid closed. Released the hold so "
                                      "the computer can cool."),
                       QStringLiteral("thermal"), true);
    }
}

void ThermalMonitor::evaluateHeatAlert() {
    const QDateTime now = clock_();
    if (state_ == ThermalState::nominal) {
        hotSince_.reset();
        lastAlertedLevel_ = ThermalState::nominal;
        return;
    }
    // Example with the 180-second window: a fair state first seen at 10:00 can alert from 10:03
    // on, while a serious or critical state alerts at once.
    if (!hotSince_) hotSince_ = now;
    const double spell = hotSince_->msecsTo(now) / 1000.0;
    if (!(state_ > ThermalState::fair || spell >= fairSustainedWindow_)) return;

    // lastHotAlert_ survives a return to nominal, so a new hot spell starting within the cooldown
    // of the last alert stays silent. A climb such as fair to serious skips the cooldown.
    const bool risen = lastAlertedLevel_ < state_ && lastAlertedLevel_ != ThermalState::nominal;
    if (!risen && lastHotAlert_ && lastHotAlert_->msecsTo(now) / 1000.0 < alertCooldown_) return;

    lastHotAlert_ = now;
    lastAlertedLevel_ = state_;

    std::optional<Notifier::Culprit> culprit;
    if (culpritSampler) {
        // Example: 39.9 percent names no one, and 85.6 names the process at 85.
        if (auto c = culpritSampler()) {
            // A percent that is not a number, or too large for an integer, names no one.
            if (c->percent >= kCulpritMinPercent && std::isfinite(c->percent) &&
                c->percent < double(std::numeric_limits<int>::max()))
                culprit = Notifier::Culprit{c->name, int(std::trunc(c->percent))};
        }
    }
    std::optional<double> temperature;
    if (temperatureSampler) temperature = temperatureSampler();
    // Throttling means any state above fair. The temperature and culprit are sampled only when an
    // alert actually goes out.
    notifier_.runningHot(state_ > ThermalState::fair, temperature, culprit);
}
