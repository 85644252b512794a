// The onboarding's rules as plain values: the derived stay-awake choice, the dots and the
// button bar of every step, moving between steps, and what each step shows.

#include "app/SetupChecks.h"
#include "platform/Defaults.h"
#include "ui/onboarding/model/DoneStepModel.h"
#include "ui/onboarding/model/IPhoneStepModel.h"
#include "ui/onboarding/model/LidStepModel.h"
#include "ui/onboarding/model/OnboardingFlowModel.h"
#include "ui/onboarding/model/StayAwakeStepModel.h"
#include "ui/onboarding/model/WelcomeStepModel.h"

#include <gtest/gtest.h>
#include <QStringList>

using Onboarding::AwakeMode;
using Onboarding::Step;
using LidSetup = AwakeEngine::LidSetup;
using Phone = CloudSync::PhoneLink;
using Action = OnboardingFlowModel::Action;

namespace {

// Renders the bar as one list of titles, with the default button's title in brackets. A case can
// then compare the whole bar at once: the lid step before setup reads {"Back", "Not Now", "[Set
// Up…]"}.
QStringList titles(const OnboardingFlowModel& m) {
    QStringList out;
    for (const auto& b : m.buttons)
        out << (b.isDefault ? QStringLiteral("[%1]").arg(b.title) : b.title);
    return out;
}

} // namespace

// Across the table, a manual hold without a deadline reads as "always" whatever the watcher does,
// and a timed hold reads as "automatic". The watcher alone also gives "automatic". The timed flag
// matters only while a manual hold is on.
TEST(OnboardingModels, TheChoiceIsDerivedFromTheHoldAndTheWatcher) {
    struct Case {
        bool manualOn, timed, watcher;
        AwakeMode expected;
    } cases[] = {
        {true, false, false, AwakeMode::always},
        {true, false, true, AwakeMode::always},    // "Always" picked with the watcher on
        {true, true, false, AwakeMode::automatic}, // a timed hold reads as while agents run
        {true, true, true, AwakeMode::automatic},
        {false, false, true, AwakeMode::automatic},
        {false, false, false, AwakeMode::off},
        {false, true, false, AwakeMode::off}, // a deadline left without a hold counts for nothing
    };
    // The three input flags are streamed with a failure, so the failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(Onboarding::awakeMode(c.manualOn, c.timed, c.watcher), c.expected)
            << c.manualOn << c.timed << c.watcher;
}

// With a battery the flow has five steps, the lid step between stay-awake and iPhone. Without one
// it has four.
TEST(OnboardingModels, VisibleStepsDotsAndTheirLabel) {
    EXPECT_EQ(
        Onboarding::visibleSteps(true),
        (std::vector<Step>{Step::welcome, Step::stayAwake, Step::lid, Step::iPhone, Step::done}));
    EXPECT_EQ(Onboarding::visibleSteps(false),
              (std::vector<Step>{Step::welcome, Step::stayAwake, Step::iPhone, Step::done}));

    // The wide dot is the zero-based index of the step among the visible steps, and the label
    // counts from one. For iPhone without a battery, the visible steps are welcome, stayAwake,
    // iPhone, done: index 2 and "Step 3 of 4".
    struct Case {
        Step step;
        bool battery;
        int count;
        std::optional<int> wide;
        const char* label;
    } cases[] = {
        {Step::welcome, true, 5, 0, "Step 1 of 5"},
        {Step::lid, true, 5, 2, "Step 3 of 5"},
        {Step::iPhone, true, 5, 3, "Step 4 of 5"},
        {Step::iPhone, false, 4, 2, "Step 3 of 4"},
        {Step::done, false, 4, 3, "Step 4 of 4"},
        // Only the gallery can show the lid step on a desktop: no wide dot, position 1.
        {Step::lid, false, 4, std::nullopt, "Step 1 of 4"},
    };
    // Only the step and the battery vary between rows. The lid setup and the phone link stay at
    // their first values.
    for (const Case& c : cases) {
        const auto m =
            OnboardingFlowModel::make({c.step, c.battery, LidSetup::notInstalled, Phone::unknown});
        EXPECT_EQ(m.dotCount, c.count);
        EXPECT_EQ(m.wideDot, c.wide);
        EXPECT_EQ(m.dotsLabel, c.label);
    }
}

// In the lid step, "broken" keeps the same bar as "not installed", so the user can run the setup
// again; only "ready" offers Continue. In the iPhone step, only a connected phone gets a default
// button. The top flag is false for the first and last steps and true for the three between them.
TEST(OnboardingModels, EachStepHasItsButtonsAndItsDefault) {
    struct Case {
        Step step;
        LidSetup lid;
        Phone phone;
        QStringList buttons;
        bool top;
    } cases[] = {
        {Step::welcome, LidSetup::notInstalled, Phone::unknown, {"[Get Started]"}, false},
        {Step::stayAwake, LidSetup::notInstalled, Phone::unknown, {"Back", "[Continue]"}, true},
        {Step::lid, LidSetup::notInstalled, Phone::unknown, {"Back", "Not Now", "[Set Up…]"}, true},
        {Step::lid, LidSetup::broken, Phone::unknown, {"Back", "Not Now", "[Set Up…]"}, true},
        {Step::lid, LidSetup::ready, Phone::unknown, {"Back", "[Continue]"}, true},
        // No default while the phone is missing: Return does nothing there.
        {Step::iPhone, LidSetup::ready, Phone::unknown, {"Back", "Skip for Now"}, true},
        {Step::iPhone, LidSetup::ready, Phone::notSeen, {"Back", "Skip for Now"}, true},
        {Step::iPhone, LidSetup::ready, Phone::connected, {"Back", "[Continue]"}, true},
        {Step::done, LidSetup::ready, Phone::connected, {"[Done]"}, false},
    };
    for (const Case& c : cases) {
        // The battery is always on here, so the lid step is among the visible steps.
        const auto m = OnboardingFlowModel::make({c.step, true, c.lid, c.phone});
        EXPECT_EQ(titles(m), c.buttons) << int(c.step);
        EXPECT_EQ(m.contentAtTop, c.top) << int(c.step);
    }
    // Titles alone do not show what a button does, so the actions of the lid step's buttons are
    // checked too.
    const auto lid =
        OnboardingFlowModel::make({Step::lid, true, LidSetup::notInstalled, Phone::unknown});
    ASSERT_NE(lid.defaultButton(), nullptr);
    EXPECT_EQ(lid.defaultButton()->action, Action::installLid);
    EXPECT_EQ(lid.buttons[1].action, Action::forward); // "Not Now" only moves on
    // defaultButton() gives nullptr when no button in the bar is the default, as on the iPhone
    // step before a phone is connected.
    EXPECT_EQ(OnboardingFlowModel::make({Step::iPhone, true, LidSetup::ready, Phone::notSeen})
                  .defaultButton(),
              nullptr);
}

// go() moves by the given count within the visible steps. It gives nullopt past either end, and
// also when the starting step is not visible. Without a battery, stayAwake +1 skips the lid and
// lands on iPhone. The lid step on a desktop cannot move either way.
TEST(OnboardingModels, MovingStaysAmongTheVisibleStepsWithoutWrapping) {
    struct Case {
        Step from;
        int by;
        bool battery;
        std::optional<Step> to;
    } cases[] = {
        {Step::stayAwake, +1, false, Step::iPhone}, {Step::iPhone, -1, false, Step::stayAwake},
        {Step::stayAwake, +1, true, Step::lid},     {Step::lid, +1, true, Step::iPhone},
        {Step::welcome, -1, true, std::nullopt},    {Step::done, +1, true, std::nullopt},
        {Step::lid, +1, false, std::nullopt},       {Step::lid, -1, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardingFlowModel::go(c.from, c.by, c.battery), c.to) << int(c.from) << c.by;
}

TEST(OnboardingModels, StayAwakeCardsFollowTheChoice) {
    // The three cards keep one order whatever the current mode. Only the card whose mode matches
    // is selected, with the filled symbol and the glow tint. "Recommended" always marks "While
    // agents run", even when another card is selected.
    for (AwakeMode current : {AwakeMode::automatic, AwakeMode::always, AwakeMode::off}) {
        const auto m = StayAwakeStepModel::make(current);
        ASSERT_EQ(m.options.size(), 3u);
        EXPECT_EQ(m.options[0].title, "While agents run");
        EXPECT_EQ(m.options[1].title, "Always");
        EXPECT_EQ(m.options[2].title, "Off");
        for (const auto& o : m.options) {
            EXPECT_EQ(o.selected, o.mode == current);
            EXPECT_EQ(o.symbol, o.selected ? "largecircle.fill.circle" : "circle");
            EXPECT_EQ(o.tint, o.selected ? std::optional(PaletteColor::glow) : std::nullopt);
            EXPECT_EQ(o.recommended, o.mode == AwakeMode::automatic);
        }
    }
}

TEST(OnboardingModels, LidStatusLineFollowsTheSetup) {
    // Before setup there is no status line, only the four explanatory points.
    EXPECT_EQ(LidStepModel::make(LidSetup::notInstalled).status, std::nullopt);
    EXPECT_EQ(LidStepModel::make(LidSetup::notInstalled).points.size(), 4u);
    const auto ready = LidStepModel::make(LidSetup::ready).status;
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->text, "Set up. Turn it on from the tray icon under Stay awake.");
    // A false second argument changes where the text sends the user: the main window instead of
    // the tray icon. The one-argument call gives the tray wording.
    EXPECT_EQ(LidStepModel::make(LidSetup::ready, false).status->text,
              "Set up. Turn it on in the main window under Stay awake.");
    EXPECT_EQ(ready->color, PaletteColor::okGreen);
    // A broken setup gets a warning symbol in the glow colour instead of the green used when
    // ready.
    const auto broken = LidStepModel::make(LidSetup::broken).status;
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(broken->color, PaletteColor::glow);
    EXPECT_TRUE(LidStepModel::make(LidSetup::ready).points[0].text.startsWith("Tolvenor can stop"));
}

TEST(OnboardingModels, DoneRowsSummariseTheChoices) {
    // Without a battery there are two rows, stay awake and iPhone. With one, a lid row sits
    // between them, so the iPhone row moves from index 1 to 2.
    const auto desktop =
        DoneStepModel::make(AwakeMode::off, false, LidSetup::ready, Phone::connected);
    ASSERT_EQ(desktop.rows.size(), 2u);
    EXPECT_EQ(desktop.rows[0],
              (DoneStepModel::Row{"cup.and.saucer.fill", "Stay awake", "Off", false}));
    EXPECT_EQ(desktop.rows[1], (DoneStepModel::Row{"iphone", "iPhone", "Connected", false}));

    const auto laptop =
        DoneStepModel::make(AwakeMode::automatic, true, LidSetup::broken, Phone::notSeen);
    ASSERT_EQ(laptop.rows.size(), 3u);
    EXPECT_EQ(laptop.rows[0].value, "While agents run");
    EXPECT_EQ(laptop.rows[1],
              (DoneStepModel::Row{"laptopcomputer", "Lid closed", "Not set up", false}));
    // A phone not yet seen gives "Can't link yet", and that row is the one that can lead back to
    // the iPhone step.
    EXPECT_EQ(laptop.rows[2].value, "Can't link yet");
    EXPECT_TRUE(laptop.rows[2].reopensPhone);
    EXPECT_EQ(
        DoneStepModel::make(AwakeMode::always, true, LidSetup::ready, Phone::unknown).rows[1].value,
        "Ready");
    EXPECT_EQ(
        DoneStepModel::make(AwakeMode::always, true, LidSetup::ready, Phone::unknown).rows[0].value,
        "Always");
}

TEST(OnboardingModels, TheLinkLineTakesTheFirstCaseThatApplies) {
    // The issues as the setup checks list them (with their fixes), from the cloud link's state;
    // the guardrail issue comes first in that list and does not count here.
    platform::MemoryDefaults defaults;
    SetupChecks checks(defaults);
    using Account = SetupChecks::Cloud::Account;
    // Every input has a blocked guardrail, a battery and launch-at-login set. Only the cloud part
    // varies, so the guardrail issue sits at the head of every list built here.
    const auto issues = [&](bool entitled, std::optional<Account> account,
                            std::optional<QString> error = std::nullopt) {
        SetupChecks::Inputs in;
        in.guardrailBlocked = true;
        in.hasBattery = true;
        in.launchAtLogin = true;
        in.cloud = SetupChecks::Cloud{entitled, account, error};
        return checks.issues(in, true);
    };
    using Line = IPhoneStepModel::Line;
    // Each row gives the phone state and the issue list built from the cloud state, then the line
    // kind, symbol and text expected.
    struct Case {
        const char* label;
        Phone phone;
        std::vector<SetupIssue> issues;
        Line line;
        QString symbol, text;
        std::optional<QString> fix;
    } cases[] = {
        {"connected wins over an issue", Phone::connected, issues(true, Account::noAccount),
         Line::connected, "checkmark.circle.fill", "Your iPhone is connected", std::nullopt},
        {"signed out", Phone::notSeen, issues(true, Account::noAccount), Line::issue,
         "icloud.slash", "Not signed in to iCloud", std::nullopt},
        {"needs attention", Phone::unknown, issues(true, Account::temporarilyUnavailable),
         Line::issue, "exclamationmark.icloud", "iCloud needs your attention", std::nullopt},
        {"unsigned build has no fix", Phone::notSeen, issues(false, std::nullopt), Line::issue,
         "icloud.slash", "This build can't use iCloud", std::nullopt},
        // No phone can link to a store on this computer: said plainly, with nothing to wait for.
        {"no phone yet", Phone::notSeen, issues(true, Account::available), Line::cannotLink,
         "iphone.slash", "No phone can link to this computer yet.", std::nullopt},
        {"a store that cannot be used", Phone::unknown,
         issues(true, Account::available, QStringLiteral("offline")), Line::cannotLink,
         "iphone.slash", "No phone can link to this computer yet.", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each row's label is attached to any failure inside the loop.
        SCOPED_TRACE(c.label);
        // The false copied flag keeps the copy button in its first state; it does not affect the
        // line.
        const auto m = IPhoneStepModel::make(c.phone, c.issues, false);
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.lineSymbol, c.symbol);
        EXPECT_EQ(m.lineText, c.text);
        // Only the first element of the fix pair is compared, and no case expects a fix.
        EXPECT_EQ(m.fix ? std::optional(m.fix->first) : std::nullopt, c.fix);
    }
    // The store's failure is listed, just not here.
    bool unreachableListed = false;
    // The same inputs that gave the cannot-link line above still list the unreachable-store issue
    // among the setup checks.
    for (const auto& i : issues(true, Account::available, QStringLiteral("offline")))
        unreachableListed |= i.kind == SetupIssue::Kind::iCloudUnreachable;
    EXPECT_TRUE(unreachableListed);
}

TEST(OnboardingModels, CopyLabel) {
    // The copy button's title and symbol follow only the third argument: an empty issue list and a
    // phone never seen are the same in both calls.
    const auto fresh = IPhoneStepModel::make(Phone::notSeen, {}, false);
    EXPECT_EQ(fresh.copyTitle, "Copy Link");
    EXPECT_EQ(fresh.copySymbol, "link");
    const auto later = IPhoneStepModel::make(Phone::notSeen, {}, true);
    EXPECT_EQ(later.copyTitle, "Copied");
    EXPECT_EQ(later.copySymbol, "checkmark");
}

// The hint joins where the program lives with the number of choices between welcome and done.
// Those are stayAwake and iPhone, plus lid when there is a battery.
TEST(OnboardingModels, TheWelcomeHintSaysWhereItLivesAndCountsTheChoicesThatFollow) {
    // The lid step comes only with a battery: without one, two choices follow, not three.
    const struct {
        bool inTray, hasBattery;
        const char* hint;
    } cases[] = {
        {true, true, "It lives in the tray. Three quick choices and you're set."},
        {true, false, "It lives in the tray. Two quick choices and you're set."},
        {false, true, "It lives in its own window. Three quick choices and you're set."},
        {false, false, "It lives in its own window. Two quick choices and you're set."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WelcomeStepModel::make(c.inTray, c.hasBattery).hint, c.hint);
}

TEST(OnboardingModels, TheWelcomePromisesThePhoneOnlyOnceOneCanLink) {
    // No phone can link to this computer yet: the first screen says what the program does here
    // and names the phone only as what follows once one can.
    for (bool inTray : {true, false}) {
        const QString lead = WelcomeStepModel::make(inTray, true).header.lead;
        EXPECT_TRUE(lead.startsWith("It keeps this computer awake")) << lead.toStdString();
        // The lead is split into sentences on ". ", and any sentence that names the iPhone must
        // carry the condition. A lead that never mentions the phone also passes.
        for (const QString& sentence : lead.split(QStringLiteral(". "))) {
            if (sentence.contains(QLatin1String("iPhone"))) {
                EXPECT_TRUE(sentence.contains(QLatin1String("once a phone can link")))
                    << sentence.toStdString();
            }
        }
    }
}
