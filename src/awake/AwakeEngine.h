#pragma once
// The one place that decides whether the machine is kept awake, and that holds the means to do
// so. Two reasons to hold (the person's own hold and the agents' hold) meet two vetoes (the
// battery guardrail and the thermal cutout); the result becomes up to three effects: a hold
// against idle system sleep, a hold against idle display sleep, and the lid-closed mode.
// Every change of an input re-applies the effects at once. Main thread only.

#include "platform/PowerControl.h"

#include <optional>
#include <QDateTime>
#include <QObject>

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
    // A setup state forced by the state gallery; none in normal use.
    std::optional<LidSetup> lidSetupFixture() const { return lidSetupFixture_; }
    void setLidSetupFixture(std::optional<LidSetup> fixture);
    platform::Defaults& defaults() const { return defaults_; }

    bool isHolding() const;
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

private:
    static platform::Defaults& defaultStore();
    void apply();
    void setLid(bool wanted);
    bool switchLidMode(bool on);
    void rescheduleDeadline();
    void deadlineReached();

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
    platform::PowerControl::HoldID systemAssertion_ = 0;
    platform::PowerControl::HoldID displayAssertion_ = 0;
    QTimer* deadlineTimer_ = nullptr;
    std::optional<LidSetup> lidSetupFixture_;
};
