#pragma once
// The one place that decides whether the machine is kept awake, and that holds the means to do
// so. Two reasons to hold (the person's own hold and the agents' hold) meet two vetoes (the
// battery guardrail and the thermal cutout); the result becomes up to three effects: a hold
// against idle system sleep, a hold against idle display sleep, and the lid-closed mode.
// Every change of an input re-applies the effects at once. Main thread only.
//
// Holds are asked of other programs, which can take seconds to answer or never answer: the
// requests run off the main thread, one per hold at a time, and a hold that is wanted but was
// refused is asked for again on a backoff. What the person and the phone see follows
// `holdInForce()`, never the mere wish.

#include "platform/PowerControl.h"

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <vector>

class QTimer;
namespace platform {
class Defaults;
}

class AwakeEngine : public QObject {
    Q_OBJECT
public:
    enum class LidSetup { ready, notInstalled, broken };

    // Reads "keepScreenOn" and "lidOverride" without applying anything; unless inert, undoes a
    // lid-closed mode left by a run that ended without switching it off, then probes whether
    // the lid-closed mode can be had.
    explicit AwakeEngine(platform::Defaults& defaults, QObject* parent = nullptr);
    AwakeEngine() : AwakeEngine(defaultStore()) {}
    ~AwakeEngine() override;

    bool keepScreenOn() const { return keepScreenOn_; }
    void setKeepScreenOn(bool on); // saved, re-applied
    bool lidOverride() const { return lidOverride_; }
    void setLidOverride(bool on); // saved, re-applied
    bool manualOn() const { return manualOn_; }
    void setManualOn(bool on);
    bool agentHold() const { return agentHold_; }
    void setAgentHold(bool on);
    bool guardrailBlocked() const { return guardrailBlocked_; }
    void setGuardrailBlocked(bool blocked);
    bool guardrailTrippedWhileHolding() const { return guardrailTrippedWhileHolding_; }
    // A plain mark: setting it holds, releases and runs nothing (the state gallery clears it).
    void setGuardrailTrippedWhileHolding(bool tripped);
    bool thermalBlocked() const { return thermalBlocked_; }
    void setThermalBlocked(bool blocked);
    // End of a timed manual hold; none means until turned off.
    std::optional<QDateTime> deadline() const { return deadline_; }
    void setDeadline(std::optional<QDateTime> deadline);
    // The lid-closed mode is in force because this engine switched it on.
    bool lidAssertionActive() const { return lidAssertionActive_; }
    void setLidAssertionActive(bool active);
    // The lid-closed mode can be had (set by the probe, cleared when switching on fails).
    bool lidSupportReady() const { return lidSupportReady_; }
    void setLidSupportReady(bool ready);
    // Why the last setup the person asked for (installLidSupport) could not give the
    // lid-closed mode; empty while none failed, and again once one is asked for or works.
    QString lidSetupRefusal() const { return lidSetupRefusal_; }
    void setLidSetupRefusal(const QString& why);
    // A setup state forced by the state gallery; none in normal use.
    std::optional<LidSetup> lidSetupFixture() const { return lidSetupFixture_; }
    void setLidSetupFixture(std::optional<LidSetup> fixture);
    platform::Defaults& defaults() const { return defaults_; }

    // The engine wants the machine held: a reason to hold and no veto. The guardrail, the
    // battery monitor and the effects below follow this.
    bool isHolding() const;
    // A hold against system sleep is in force now (granted by the system). In the inert state
    // gallery nothing is asked of the system and the wish stands in for the grant.
    bool holdInForce() const;
    // Some hold or lid switch has been asked for and not answered yet.
    bool requestsInFlight() const;
    // Seconds left of a timed manual hold, never below 0; none when not timed or not on.
    std::optional<double> remaining() const;
    LidSetup lidSetup() const;

    // A manual hold for `duration` seconds, or until turned off when none.
    void startManual(std::optional<double> duration);
    // Gives every hold and the lid-closed mode back (at quit).
    void shutdown();
    void probeLidSupport();
    void installLidSupport();
    void removeLidSupport();

    // Whether the lid is closed now; none when the machine does not say.
    static std::optional<bool> clamshellClosed();

    // Ends a timed hold whose deadline has passed on the wall clock. The deadline timer counts
    // on a clock that stops while the machine sleeps, so this runs on resume and on a coarse
    // periodic check too.
    void checkDeadline();

    // For tests: the wall clock, and the waits between tries of a refused hold (the last one
    // repeats).
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);
    void setRetryDelays(std::vector<int> delaysMs);

signals:
    void keepScreenOnChanged();
    void lidOverrideChanged();
    void manualOnChanged();
    void agentHoldChanged();
    void guardrailBlockedChanged();
    void guardrailTrippedWhileHoldingChanged();
    void thermalBlockedChanged();
    void deadlineChanged();
    void lidAssertionActiveChanged();
    void lidSupportReadyChanged();
    void lidSetupFixtureChanged();
    void lidSetupRefusalChanged();
    void holdInForceChanged();

private:
    enum class HoldKind { system, display };
    // One hold and the state of asking for it.
    struct HoldSlot {
        platform::PowerControl::HoldID id = 0;
        bool pending = false;  // a request is out
        int failures = 0;      // refusals in a row, for the backoff
        bool reported = false; // the refusal went to the log
        QTimer* retry = nullptr;
    };

    static platform::Defaults& defaultStore();
    void apply();
    bool displayWanted() const;
    HoldSlot& slot(HoldKind kind) { return kind == HoldKind::system ? system_ : display_; }
    void reconcile(HoldKind kind, bool wanted);
    void request(HoldKind kind);
    void answered(HoldKind kind, platform::PowerControl::Grant grant);
    void updateHoldInForce();
    void setLid(bool wanted);
    void lidSwitched(bool ok);
    bool switchLidMode(bool on);
    void lidProbed(const platform::PowerControl::LidAnswer& answer);
    void rescheduleDeadline();
    void deadlineReached();
    // Runs `work` against the power backend and hands its result to `then`: at once when the
    // backend answers at once, else off the main thread with `then` on the main thread, or
    // `unclaimed` when the engine is gone by then.
    template <typename Work, typename Then, typename Unclaimed>
    void ask(Work work, Then then, Unclaimed unclaimed);

    bool keepScreenOn_ = false;
    bool lidOverride_ = false;
    bool manualOn_ = false;
    bool agentHold_ = false;
    bool guardrailBlocked_ = false;
    bool guardrailTrippedWhileHolding_ = false;
    bool thermalBlocked_ = false;
    std::optional<QDateTime> deadline_;
    bool lidAssertionActive_ = false;
    bool lidSupportReady_ = false;
    platform::Defaults& defaults_;
    HoldSlot system_;
    HoldSlot display_;
    bool holdInForce_ = false;
    bool lidPending_ = false;
    bool probePending_ = false;
    bool overrideAfterProbe_ = false;
    QString lidSetupRefusal_;
    QTimer* deadlineTimer_ = nullptr;
    QTimer* deadlineCheck_ = nullptr;
    std::optional<LidSetup> lidSetupFixture_;
    Clock clock_;
    std::vector<int> retryDelaysMs_{5'000, 15'000, 60'000};
    std::unique_ptr<platform::PowerControl::Subscription> resume_;
};
