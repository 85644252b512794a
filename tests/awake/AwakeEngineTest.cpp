#include "awake/AwakeEngine.h"

#include "platform/Defaults.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/Runtime.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThreadPool>

using platform::FakePowerControl;
using LidSetup = AwakeEngine::LidSetup;

namespace {

// A fake power control installed for the life of one test, and the engine's own defaults.
struct EngineFixture {
    EngineFixture() { platform::PowerControl::install(&power); }
    ~EngineFixture() {
        engine.reset();
        platform::PowerControl::install(nullptr);
    }
    AwakeEngine& make() {
        engine = std::make_unique<AwakeEngine>(defaults);
        return *engine;
    }
    FakePowerControl power;
    platform::MemoryDefaults defaults;
    std::unique_ptr<AwakeEngine> engine;
};

struct InertGuard {
    InertGuard() { Runtime::inert = true; }
    ~InertGuard() { Runtime::inert = false; }
};

} // namespace

TEST(AwakeEngine, HoldsFollowReasonsVetoesAndSettings) {
    struct Case {
        bool manual, agent, screen, lid, lidReady, guardrail, thermal;
        int system, display;
        bool lidMode;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // manual agent screen lid   ready  guard  therm    sys disp lidMode
        {false, false, false, false, false, false, false,   0, 0, false},
        {true,  false, false, false, false, false, false,   1, 0, false},
        {true,  false, true,  false, false, false, false,   1, 1, false},
        {false, true,  true,  false, false, false, false,   1, 0, false}, // agents never keep the screen on
        {true,  true,  true,  false, false, false, false,   1, 1, false},
        {true,  false, true,  true,  true,  false, false,   1, 1, true},
        {false, true,  false, true,  true,  false, false,   1, 0, true},
        {true,  false, false, true,  false, false, false,   1, 0, false}, // lid asked, not ready
        {false, false, false, true,  true,  false, false,   0, 0, false}, // lid asked, no hold
        {true,  false, true,  true,  true,  true,  false,   0, 0, false},
        {false, true,  false, true,  true,  false, true,    0, 0, false},
        {true,  true,  true,  true,  true,  true,  true,    0, 0, false},
    };
    // clang-format on
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("row " + std::to_string(i));
        EngineFixture f;
        AwakeEngine& e = f.make();
        e.setLidSupportReady(c.lidReady);
        e.setKeepScreenOn(c.screen);
        e.setLidOverride(c.lid);
        e.setGuardrailBlocked(c.guardrail);
        e.setThermalBlocked(c.thermal);
        e.setAgentHold(c.agent);
        e.setManualOn(c.manual);

        EXPECT_EQ(f.power.systemHolds(), c.system);
        EXPECT_EQ(f.power.displayHolds(), c.display);
        EXPECT_EQ(f.power.lidModeOn(), c.lidMode);
        EXPECT_EQ(e.lidAssertionActive(), c.lidMode);
        EXPECT_EQ(e.isHolding(), c.system == 1);
        if (c.lid && !c.lidReady) {
            EXPECT_EQ(f.power.lidSwitchCalls(), 1); // the probe only
        }

        // Setting every input to the value it has re-applies but asks the system for nothing.
        const int calls = f.power.changeCalls();
        e.setManualOn(c.manual);
        e.setAgentHold(c.agent);
        e.setKeepScreenOn(c.screen);
        e.setLidOverride(c.lid);
        e.setGuardrailBlocked(c.guardrail);
        e.setThermalBlocked(c.thermal);
        EXPECT_EQ(f.power.changeCalls(), calls);
    }
}

TEST(AwakeEngine, AVetoReleasesEverythingAndTheHoldResumesWhenItLifts) {
    EngineFixture f;
    AwakeEngine& e = f.make();
    e.setLidOverride(true);
    e.setKeepScreenOn(true);
    e.startManual(std::nullopt);
    ASSERT_EQ(f.power.holds().size(), 2u);
    ASSERT_TRUE(f.power.lidModeOn());
    EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), true);

    int tripped = 0;
    QObject::connect(&e, &AwakeEngine::guardrailTrippedWhileHoldingChanged, [&] { ++tripped; });
    e.setGuardrailBlocked(true);
    EXPECT_TRUE(f.power.holds().empty());
    EXPECT_FALSE(f.power.lidModeOn());
    EXPECT_FALSE(e.lidAssertionActive());
    EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), false);
    EXPECT_TRUE(e.manualOn()); // a veto does not end the hold itself
    EXPECT_TRUE(e.guardrailTrippedWhileHolding());
    e.setGuardrailBlocked(true); // already blocked: not a new trip
    EXPECT_EQ(tripped, 1);

    e.setGuardrailBlocked(false);
    EXPECT_EQ(f.power.systemHolds(), 1);
    EXPECT_EQ(f.power.displayHolds(), 1);
    EXPECT_TRUE(f.power.lidModeOn());

    e.startManual(3600); // a new manual hold clears the trip
    EXPECT_FALSE(e.guardrailTrippedWhileHolding());

    // The guardrail turning on while thermal already vetoes, or while nothing holds, is no trip.
    e.setThermalBlocked(true);
    e.setGuardrailBlocked(true);
    EXPECT_FALSE(e.guardrailTrippedWhileHolding());
}

TEST(AwakeEngine, AHoldThatCouldNotBeTakenIsRetriedAtTheNextApply) {
    EngineFixture f;
    f.power.systemHoldFails = true;
    f.power.displayHoldFails = true;
    AwakeEngine& e = f.make();
    e.setKeepScreenOn(true);
    e.setManualOn(true);
    EXPECT_TRUE(f.power.holds().empty());

    f.power.systemHoldFails = false;
    e.setManualOn(true); // the same value still re-applies
    EXPECT_EQ(f.power.systemHolds(), 1);
    EXPECT_EQ(f.power.displayHolds(), 0);
    f.power.displayHoldFails = false;
    e.setKeepScreenOn(true);
    EXPECT_EQ(f.power.displayHolds(), 1);
    EXPECT_EQ(f.power.holds().size(), 2u); // the system hold was not taken twice
}

TEST(AwakeEngine, LidModeSwitchFailures) {
    EngineFixture f;
    AwakeEngine& e = f.make();
    ASSERT_TRUE(e.lidSupportReady()); // the probe at construction worked
    EXPECT_EQ(e.lidSetup(), LidSetup::ready);
    e.setLidOverride(true);

    // The setup went away behind our back: switching on fails and the mode is not ready.
    f.power.lidOnFails = true;
    e.setAgentHold(true);
    EXPECT_FALSE(e.lidAssertionActive());
    EXPECT_FALSE(e.lidSupportReady());
    EXPECT_EQ(e.lidSetup(), LidSetup::notInstalled);
    f.power.setupInstalled = true;
    EXPECT_EQ(e.lidSetup(), LidSetup::broken);
    e.setLidSetupFixture(LidSetup::ready);
    EXPECT_EQ(e.lidSetup(), LidSetup::ready);
    e.setLidSetupFixture(std::nullopt);

    // Switching off fails: the mode stays recorded as on and is switched off at a later apply.
    f.power.lidOnFails = false;
    e.setLidSupportReady(true);
    e.setAgentHold(true);
    ASSERT_TRUE(e.lidAssertionActive());
    f.power.lidOffFails = true;
    e.setAgentHold(false);
    EXPECT_TRUE(e.lidAssertionActive());
    EXPECT_TRUE(e.lidSupportReady());
    EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), true);
    f.power.lidOffFails = false;
    e.setThermalBlocked(false);
    EXPECT_FALSE(e.lidAssertionActive());
    EXPECT_FALSE(f.power.lidModeOn());
    EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), false);
}

TEST(AwakeEngine, StartUpUndoesALidModeLeftBehindAndReadsOnlyTypedSettings) {
    struct Case {
        const char* label;
        QVariantMap stored;
        bool keepScreenOn, lidOverride;
        int lidSwitchCalls; // recovery (when due) and probe
    };
    const std::vector<Case> cases = {
        {"nothing stored", {}, false, false, 1},
        {"typed settings", {{"keepScreenOn", true}, {"lidOverride", true}}, true, true, 1},
        {"wrongly typed settings",
         {{"keepScreenOn", QStringLiteral("true")}, {"lidOverride", 1}},
         false,
         false,
         1},
        {"left on by a crash", {{"lidAssertionWasActive", true}}, false, false, 2},
        {"a text is not a flag",
         {{"lidAssertionWasActive", QStringLiteral("yes")}},
         false,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EngineFixture f;
        f.defaults.replaceAll(c.stored);
        AwakeEngine& e = f.make();
        EXPECT_EQ(e.keepScreenOn(), c.keepScreenOn);
        EXPECT_EQ(e.lidOverride(), c.lidOverride);
        EXPECT_EQ(f.power.lidSwitchCalls(), c.lidSwitchCalls);
        EXPECT_FALSE(f.power.lidModeOn());
        EXPECT_TRUE(f.power.holds().empty()); // nothing is taken at construction
        if (c.lidSwitchCalls == 2) {
            EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), false);
        }
    }

    EngineFixture f;
    AwakeEngine& e = f.make();
    e.setKeepScreenOn(true);
    e.setLidOverride(false);
    EXPECT_EQ(f.defaults.boolValue("keepScreenOn"), true);
    EXPECT_EQ(f.defaults.boolValue("lidOverride"), false);
}

TEST(AwakeEngine, ShutdownReleasesEverythingAndIsSafeTwice) {
    EngineFixture f;
    AwakeEngine& e = f.make();
    e.setKeepScreenOn(true);
    e.setLidOverride(true);
    e.setAgentHold(true);
    e.startManual(600);
    ASSERT_EQ(f.power.holds().size(), 2u);
    ASSERT_TRUE(f.power.lidModeOn());

    const int before = f.power.lidSwitchCalls();
    e.shutdown();
    EXPECT_TRUE(f.power.holds().empty());
    EXPECT_FALSE(f.power.lidModeOn());
    EXPECT_FALSE(e.manualOn());
    EXPECT_FALSE(e.agentHold());
    EXPECT_TRUE(e.deadline().has_value()); // shutdown leaves the deadline alone
    EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), false);
    EXPECT_EQ(f.power.lidSwitchCalls(), before + 2); // by apply, then once more directly

    e.shutdown();
    EXPECT_TRUE(f.power.holds().empty());
    EXPECT_FALSE(f.power.lidModeOn());
}

TEST(AwakeEngine, AnEngineThatGoesAwayGivesItsHoldsBack) {
    EngineFixture f;
    AwakeEngine& e = f.make();
    e.setKeepScreenOn(true);
    e.setLidOverride(true);
    e.startManual(std::nullopt);
    ASSERT_EQ(f.power.holds().size(), 2u);
    f.engine.reset();
    EXPECT_TRUE(f.power.holds().empty());
    EXPECT_FALSE(f.power.lidModeOn());
    EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), false);
}

TEST(AwakeEngine, ATimedHoldEndsByItself) {
    EngineFixture f;
    AwakeEngine& e = f.make();
    e.startManual(0.2);
    ASSERT_TRUE(e.manualOn());
    ASSERT_TRUE(e.remaining().has_value());
    EXPECT_GT(*e.remaining(), 0.0);
    EXPECT_LE(*e.remaining(), 0.2);
    EXPECT_EQ(f.power.systemHolds(), 1);

    EXPECT_TRUE(waitUntil([&] { return !e.manualOn(); }, 5000));
    EXPECT_FALSE(e.deadline().has_value());
    EXPECT_FALSE(e.remaining().has_value());
    EXPECT_EQ(f.power.systemHolds(), 0);
}

TEST(AwakeEngine, RemainingIsNeverNegativeAndAnUntimedHoldCancelsTheTimer) {
    EngineFixture f;
    AwakeEngine& e = f.make();

    // A deadline in the past, before the timer's work has run.
    e.startManual(-5);
    EXPECT_EQ(e.remaining(), 0.0);
    EXPECT_TRUE(waitUntil([&] { return !e.manualOn(); }, 5000));

    e.startManual(0.05);
    e.startManual(std::nullopt);
    EXPECT_FALSE(e.deadline().has_value());
    EXPECT_FALSE(e.remaining().has_value());
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(e.manualOn());

    e.setDeadline(std::nullopt); // the off order: the timer first, then the hold
    e.setManualOn(false);
    EXPECT_FALSE(e.remaining().has_value());

    // Days beyond what one timer can wait still make a timed hold that does not end at once.
    e.startManual(60.0 * 86400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.manualOn());
    EXPECT_GT(*e.remaining(), 59.0 * 86400);
}

TEST(AwakeEngine, InstallingAndRemovingLidSupport) {
    EngineFixture f;
    f.power.lidOffFails = true; // not set up yet: the probe fails
    AwakeEngine& e = f.make();
    EXPECT_EQ(e.lidSetup(), LidSetup::notInstalled);
    e.setManualOn(true);

    f.power.installerPresent = false;
    e.installLidSupport();
    EXPECT_EQ(e.lidSetup(), LidSetup::notInstalled);
    EXPECT_FALSE(e.lidOverride());

    f.power.installerPresent = true;
    e.installLidSupport();
    EXPECT_EQ(e.lidSetup(), LidSetup::ready);
    EXPECT_TRUE(e.lidOverride());
    EXPECT_EQ(f.defaults.boolValue("lidOverride"), true);
    EXPECT_TRUE(f.power.lidModeOn()); // the hold in force switched to lid-closed mode at once

    f.power.removeWorks = false; // the person cancelled
    e.removeLidSupport();
    EXPECT_TRUE(e.lidOverride());
    EXPECT_TRUE(e.lidSupportReady());

    f.power.removeWorks = true;
    e.removeLidSupport();
    EXPECT_FALSE(e.lidOverride());
    EXPECT_FALSE(e.lidSupportReady());
    EXPECT_FALSE(f.power.lidModeOn());
    EXPECT_EQ(e.lidSetup(), LidSetup::notInstalled);
}

TEST(AwakeEngine, ASetUpThatGivesNoLidClosedModeSaysWhy) {
    EngineFixture f;
    f.power.lidOffFails = true; // the system will not let the lid be ignored
    AwakeEngine& e = f.make();
    int announced = 0;
    QObject::connect(&e, &AwakeEngine::lidSetupRefusalChanged, [&] { ++announced; });
    EXPECT_TRUE(e.lidSetupRefusal().isEmpty()); // the start-up probe alone says nothing

    f.power.installWorks = false;
    e.installLidSupport();
    EXPECT_EQ(e.lidSetupRefusal(), "the system refused");
    EXPECT_EQ(announced, 1);

    f.power.installerPresent = false;
    e.installLidSupport();
    EXPECT_EQ(e.lidSetupRefusal(), "there is nothing to set it up with here");

    // Asked again when it can be had: the mode is on and nothing is left to explain.
    f.power.installerPresent = f.power.installWorks = true;
    e.installLidSupport();
    EXPECT_TRUE(e.lidSupportReady());
    EXPECT_TRUE(e.lidSetupRefusal().isEmpty());
}

TEST(AwakeEngine, AnInertEngineTakesNothing) {
    InertGuard inert;
    EngineFixture f;
    f.defaults.set("lidAssertionWasActive", true);
    AwakeEngine& e = f.make();
    EXPECT_EQ(f.power.changeCalls(), 0); // no recovery, no probe
    EXPECT_EQ(f.defaults.boolValue("lidAssertionWasActive"), true);

    e.setKeepScreenOn(true);
    e.setLidOverride(true);
    e.setLidSupportReady(true);
    e.startManual(std::nullopt);
    e.setAgentHold(true);
    e.installLidSupport();
    e.removeLidSupport();
    EXPECT_TRUE(e.isHolding());
    EXPECT_EQ(f.power.changeCalls(), 0);
    EXPECT_EQ(f.power.installCalls() + f.power.removeCalls(), 0);

    e.setLidSetupFixture(LidSetup::broken);
    EXPECT_EQ(e.lidSetup(), LidSetup::broken);

    e.shutdown(); // only the direct switch-off of the lid-closed mode
    EXPECT_EQ(f.power.changeCalls(), 1);
    EXPECT_EQ(f.power.lidSwitchCalls(), 1);
    EXPECT_FALSE(f.power.lidModeOn());
}

TEST(AwakeEngine, LidStateComesFromThePlatform) {
    EngineFixture f;
    EXPECT_FALSE(AwakeEngine::clamshellClosed().has_value());
    f.power.lid = true;
    EXPECT_EQ(AwakeEngine::clamshellClosed(), true);
    f.power.lid = false;
    EXPECT_EQ(AwakeEngine::clamshellClosed(), false);
}

namespace {

// Counts the warnings that reach the log while it lives.
struct WarningCounter {
    WarningCounter() {
        count = 0;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && text.contains(QStringLiteral("cannot"))) ++count;
            });
    }
    ~WarningCounter() { qInstallMessageHandler(previous); }
    static inline std::atomic<int> count{0};
    QtMessageHandler previous;
};

} // namespace

TEST(AwakeEngine, ARefusedHoldIsRetriedOnABackoffAndShownOnlyOnceGranted) {
    EngineFixture f;
    f.power.systemHoldFails = true;
    AwakeEngine& e = f.make();
    e.setRetryDelays({10, 20, 40});
    int inForceChanges = 0;
    QObject::connect(&e, &AwakeEngine::holdInForceChanged, [&] { ++inForceChanges; });
    WarningCounter warnings;

    e.startManual(std::nullopt);
    EXPECT_TRUE(e.isHolding());    // wanted ...
    EXPECT_FALSE(e.holdInForce()); // ... but not in force

    // Tried again by itself, with nothing changing, and the reason logged once.
    const int first = f.power.changeCalls();
    ASSERT_TRUE(waitUntil([&] { return f.power.changeCalls() >= first + 3; }));
    EXPECT_EQ(WarningCounter::count.load(), 1);
    EXPECT_FALSE(e.holdInForce());

    f.power.systemHoldFails = false;
    ASSERT_TRUE(waitUntil([&] { return e.holdInForce(); }));
    EXPECT_EQ(f.power.systemHolds(), 1);
    EXPECT_EQ(inForceChanges, 1);

    // No longer wanted: released, and a refusal afterwards is not retried.
    f.power.systemHoldFails = true;
    e.setManualOn(false);
    EXPECT_FALSE(e.holdInForce());
    EXPECT_EQ(f.power.systemHolds(), 0);
    const int after = f.power.changeCalls();
    waitUntil([] { return false; }, 150);
    EXPECT_EQ(f.power.changeCalls(), after);
}

TEST(AwakeEngine, OneRequestAtATimeAndALateGrantIsGivenBack) {
    EngineFixture f;
    f.power.slow = true;
    std::atomic<int> asked{0};
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    f.power.beforeAnswer = [&, gate] {
        ++asked;
        gate.wait();
    };
    AwakeEngine& e = f.make();
    ASSERT_TRUE(waitUntil([&] { return !e.requestsInFlight(); })); // the lid probe

    e.startManual(std::nullopt); // returns before the answer
    EXPECT_TRUE(e.requestsInFlight());
    e.setManualOn(true); // re-applies, but the request already out is awaited
    e.setAgentHold(true);
    ASSERT_TRUE(waitUntil([&] { return asked.load() == 1; }));
    EXPECT_EQ(asked.load(), 1);

    e.setAgentHold(false);
    e.setManualOn(false); // no longer wanted while the request is out
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !e.requestsInFlight(); }));
    EXPECT_EQ(f.power.systemHolds(), 0); // the grant was given back, not dropped
    EXPECT_FALSE(e.holdInForce());

    // An engine that goes away while a request is out gives the grant back too.
    const int before = f.power.changeCalls();
    e.startManual(std::nullopt);
    f.engine.reset();
    ASSERT_TRUE(waitUntil([&] { return f.power.changeCalls() >= before + 2; }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.power.systemHolds(), 0);
}

TEST(AwakeEngine, ATimedHoldEndsAtItsWallClockDeadlineAfterASleep) {
    EngineFixture f;
    AwakeEngine& e = f.make();
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    e.setClock([&] { return now; });
    e.startManual(3600);

    now = now.addSecs(1800); // half-way: a check changes nothing
    e.checkDeadline();
    EXPECT_TRUE(e.manualOn());
    EXPECT_EQ(e.remaining(), 1800.0);

    // The machine slept for two hours: the hold's own timer has not counted them, the wall
    // clock has.
    now = now.addSecs(7200);
    EXPECT_EQ(e.remaining(), 0.0);
    e.checkDeadline();
    EXPECT_FALSE(e.manualOn());
    EXPECT_FALSE(e.deadline().has_value());
    EXPECT_EQ(f.power.systemHolds(), 0);
}
