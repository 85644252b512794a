// The onboarding against real services: the stay-awake choice applied to the engine and the
// watcher, the phone check every 10 seconds on the iPhone step over a real cloud store, and
// the iPhone step's Copy Link, all on a hand-driven clock.

#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "ManualStepTimers.h"
#include "OnboardingRig.h"
#include "platform/Runtime.h"
#include "ui/onboarding/model/IPhoneStepState.h"
#include "ui/onboarding/model/OnboardingAwakeMode.h"
#include "ui/onboarding/model/PhoneLinkRefresh.h"

#include <gtest/gtest.h>

using Onboarding::AwakeMode;

namespace {

constexpr int kTen = PhoneLinkRefresh::intervalMs;

struct InertForThisTest {
    InertForThisTest() { Runtime::inert = true; }
    ~InertForThisTest() { Runtime::inert = false; }
};

} // namespace

TEST(OnboardingServices, PickingAChoiceSetsTheEngineAndTheWatcher) {
    AppRig r;
    AwakeEngine& engine = r.model->engine();
    AgentWatcher& watcher = r.model->watcher();

    // A timed hold while the watcher is off reads as "while agents run"; "Always" replaces it
    // with a hold without an end.
    watcher.setEnabled(false);
    engine.startManual(1800);
    EXPECT_EQ(Onboarding::awakeMode(*r.model), AwakeMode::automatic);
    Onboarding::apply(AwakeMode::always, *r.model);
    EXPECT_TRUE(engine.manualOn());
    EXPECT_EQ(engine.deadline(), std::nullopt);
    EXPECT_FALSE(watcher.enabled());
    EXPECT_EQ(Onboarding::awakeMode(*r.model), AwakeMode::always);
    EXPECT_EQ(r.power.systemHolds(), 1);

    // "Off" while an untimed hold runs: the hold ends at once and the watcher goes off, stored.
    watcher.setEnabled(true);
    Onboarding::apply(AwakeMode::off, *r.model);
    EXPECT_FALSE(engine.manualOn());
    EXPECT_FALSE(watcher.enabled());
    EXPECT_EQ(r.defaults.boolValue("watchEnabled"), false);
    EXPECT_EQ(r.power.systemHolds(), 0);
    EXPECT_EQ(Onboarding::awakeMode(*r.model), AwakeMode::off);

    // "While agents run" afterwards: the watcher on again, still no manual hold; a timed hold
    // loses its end.
    engine.startManual(600);
    Onboarding::apply(AwakeMode::automatic, *r.model);
    EXPECT_TRUE(watcher.enabled());
    EXPECT_FALSE(engine.manualOn());
    EXPECT_EQ(engine.deadline(), std::nullopt);
    EXPECT_EQ(Onboarding::awakeMode(*r.model), AwakeMode::automatic);
}

TEST(OnboardingServices, ThePhoneIsReadEveryTenSecondsOnlyOnTheIPhoneStep) {
    OnboardingRig rig;
    ASSERT_TRUE(rig.startSyncing());
    ManualStepTimers clock;
    bool onPhoneStep = false;
    PhoneLinkRefresh refresh([&] { return onPhoneStep; }, [&] { return &rig.cloud(); });

    refresh.start();
    EXPECT_EQ(clock.pending(kTen), 1);
    clock.elapse(kTen);
    clock.elapse(kTen);
    EXPECT_EQ(refresh.checks(), 0);
    EXPECT_EQ(rig.phoneReads(), 0);

    onPhoneStep = true;
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_EQ(clock.elapse(kTen), 1);
        EXPECT_EQ(refresh.checks(), pass);
        // The next 10 seconds start once the store has answered.
        EXPECT_EQ(clock.pending(kTen), 0);
        ASSERT_TRUE(waitUntil([&] { return clock.pending(kTen) == 1; }));
        EXPECT_EQ(rig.phoneReads(), pass);
    }
    // Each check reads the store, bypassing the link's own five-minute limit; nobody linked.
    EXPECT_EQ(rig.cloud().phone(), CloudSync::PhoneLink::notSeen);

    onPhoneStep = false;
    clock.elapse(kTen);
    clock.elapse(kTen);
    EXPECT_EQ(refresh.checks(), 3);

    refresh.stop();
    EXPECT_EQ(clock.pending(kTen), 0);
    EXPECT_FALSE(refresh.running());
}

TEST(OnboardingServices, APhoneThatLinksIsSeenByTheNextCheck) {
    OnboardingRig rig;
    ASSERT_TRUE(rig.startSyncing());
    ManualStepTimers clock;
    PhoneLinkRefresh refresh([] { return true; }, [&] { return &rig.cloud(); });
    refresh.start();
    ASSERT_TRUE(waitUntil([&] { return clock.pending(kTen) == 1; }));
    EXPECT_EQ(rig.cloud().phone(), CloudSync::PhoneLink::notSeen);
    ASSERT_TRUE(rig.linkPhone());
    clock.elapse(kTen);
    ASSERT_TRUE(waitUntil([&] { return rig.cloud().phone() == CloudSync::PhoneLink::connected; }));
}

TEST(OnboardingServices, NoCheckWithoutASyncingLinkWhenInertOrAfterStop) {
    ManualStepTimers clock;
    {
        // Never started: no container, not syncing. The loop keeps going and asks nothing.
        OnboardingRig rig;
        PhoneLinkRefresh refresh([] { return true; }, [&] { return &rig.cloud(); });
        refresh.start();
        clock.elapse(kTen);
        EXPECT_EQ(refresh.checks(), 0);
        EXPECT_EQ(clock.pending(kTen), 1);
        EXPECT_TRUE(rig.store.cloud->calls().isEmpty());
    }
    {
        OnboardingRig rig;
        ASSERT_TRUE(rig.startSyncing());
        InertForThisTest inert;
        PhoneLinkRefresh refresh([] { return true; }, [&] { return &rig.cloud(); });
        refresh.start();
        EXPECT_FALSE(refresh.running());
        EXPECT_EQ(refresh.checks(), 0);
        EXPECT_EQ(clock.pending(kTen), 0);
    }
    {
        // Stopped while the store is still answering: the answer starts nothing.
        OnboardingRig rig;
        ASSERT_TRUE(rig.startSyncing());
        PhoneLinkRefresh refresh([] { return true; }, [&] { return &rig.cloud(); });
        refresh.start();
        EXPECT_EQ(refresh.checks(), 1);
        refresh.stop();
        ASSERT_TRUE(waitUntil([&] { return rig.phoneReads() == 1; }));
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(clock.pending(kTen), 0);
    }
}

TEST(OnboardingServices, OnlyACopyThatTookSaysCopied) {
    IPhoneStepState state;
    int changes = 0;
    QObject::connect(&state, &IPhoneStepState::changed, [&] { ++changes; });
    EXPECT_FALSE(state.copy("https://example.test/iphone", [](const QString&) { return false; }));
    EXPECT_FALSE(state.copy("https://example.test/iphone", {}));
    EXPECT_FALSE(state.copied());
    QStringList written;
    const auto write = [&](const QString& t) {
        written << t;
        return true;
    };
    EXPECT_TRUE(state.copy("https://example.test/iphone", write));
    EXPECT_TRUE(state.copy("https://example.test/iphone", write));
    EXPECT_TRUE(state.copied());
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(changes, 1);
}
