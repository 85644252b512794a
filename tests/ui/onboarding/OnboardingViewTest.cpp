// The onboarding view on a real model: the dots and the bar of each step on a desktop and a
// laptop, Return, moving, the lid setup, the stay-awake cards, the done step's rows and the
// iPhone step's line, Copy Link and link sender.

#include "ui/onboarding/OnboardingView.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "ManualStepTimers.h"
#include "OnboardingRig.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/Links.h"
#include "ui/onboarding/AwakeOptionCard.h"
#include "ui/onboarding/BrandMark.h"
#include "ui/onboarding/DoneStep.h"
#include "ui/onboarding/IPhoneStep.h"
#include "ui/onboarding/LidStep.h"
#include "ui/onboarding/model/IPhoneStepState.h"
#include "ui/onboarding/model/PhoneLinkRefresh.h"
#include "ui/onboarding/StayAwakeStep.h"
#include "ui/onboarding/StepDots.h"
#include "ui/onboarding/StepHeader.h"
#include "ui/onboarding/WelcomeStep.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelSpinner.h"
#include "ui/panel/PushButton.h"
#include "ui/panel/Theme.h"
#include "ui/settings/AgentHooksRow.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

using Onboarding::Step;

namespace {

QStringList bar(const OnboardingView& v) {
    QStringList out;
    for (PushButton* b : v.buttons())
        out << (b->isDefault() ? QStringLiteral("[%1]").arg(b->text()) : b->text());
    return out;
}

PushButton* button(const OnboardingView& v, const QString& title) {
    for (PushButton* b : v.buttons())
        if (b->text() == title) return b;
    return nullptr;
}

void pressReturn(OnboardingView& v) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&v, &press);
}

// Runs the deferred deletions of replaced steps and buttons.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void laptop(AppModel& m) {
    m.battery().fixture(true, 80, true, false);
}

QString shownText(QWidget* w) {
    QStringList texts;
    for (PanelLabel* l : w->findChildren<PanelLabel*>())
        if (l->isVisibleTo(w)) texts << l->text();
    return texts.join('|');
}

} // namespace

TEST(OnboardingView, DesktopFlowWithFourDots) {
    AppRig r;
    OnboardingView v(*r.model, Step::welcome);
    EXPECT_EQ(v.dots()->count(), 4);
    EXPECT_EQ(v.dots()->wide(), 0);
    EXPECT_EQ(v.dots()->accessibleName(), "Step 1 of 4");
    EXPECT_EQ(bar(v), QStringList{"[Get Started]"});
    auto* welcome = qobject_cast<WelcomeStep*>(v.stepView());
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->header()->symbol(), nullptr);
    EXPECT_TRUE(welcome->mark()->hasImage());
    EXPECT_TRUE(welcome->hint()->text().endsWith("Two quick choices and you're set."));
    EXPECT_EQ(v.size(), QSize(500, 460));
    // A battery brings the lid step, and a third choice.
    v.show();
    laptop(*r.model);
    QCoreApplication::processEvents();
    EXPECT_TRUE(welcome->hint()->text().endsWith("Three quick choices and you're set."));
    r.model->battery().fixture(false, 0, true, false);
    QCoreApplication::processEvents();
    v.hide();

    pressReturn(v);
    EXPECT_EQ(v.step(), Step::stayAwake);
    EXPECT_EQ(bar(v), (QStringList{"Back", "[Continue]"}));
    button(v, "Continue")->click();
    settle();
    EXPECT_EQ(v.step(), Step::iPhone); // no lid step on a desktop
    EXPECT_EQ(v.dots()->accessibleName(), "Step 3 of 4");
    EXPECT_EQ(bar(v), (QStringList{"Back", "Skip for Now"}));
    pressReturn(v); // no default while the phone is missing
    EXPECT_EQ(v.step(), Step::iPhone);
    button(v, "Back")->click();
    settle();
    EXPECT_EQ(v.step(), Step::stayAwake);
    // Drawn wide is the current dot only.
    const auto rects = v.dots()->dotRects();
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_GT(rects[1].width(), rects[0].width());
}

TEST(OnboardingView, LaptopFlowHasTheLidStepAndItsSetup) {
    AppRig r(false);
    laptop(*r.model);
    ASSERT_EQ(r.model->engine().lidSetup(), AwakeEngine::LidSetup::notInstalled);
    OnboardingView v(*r.model, Step::stayAwake);
    EXPECT_EQ(v.dots()->count(), 5);
    pressReturn(v);
    settle();
    EXPECT_EQ(v.step(), Step::lid);
    EXPECT_EQ(v.dots()->accessibleName(), "Step 3 of 5");
    EXPECT_EQ(bar(v), (QStringList{"Back", "Not Now", "[Set Up…]"}));
    auto* lid = qobject_cast<LidStep*>(v.stepView());
    ASSERT_NE(lid, nullptr);
    EXPECT_FALSE(lid->statusLine()->isVisibleTo(lid));

    // Cancelled at the password prompt: nothing changes, and Return ran "Set Up…" not "Not Now".
    r.power.installWorks = false;
    pressReturn(v);
    EXPECT_EQ(r.power.installCalls(), 1);
    EXPECT_EQ(v.step(), Step::lid);
    EXPECT_EQ(bar(v), (QStringList{"Back", "Not Now", "[Set Up…]"}));
    EXPECT_FALSE(lid->statusLine()->isVisibleTo(lid));

    // The rule is there but the switch is refused: the warm line, and "Set Up…" stays to
    // repair it.
    r.power.setupInstalled = true;
    button(v, "Set Up…")->click();
    EXPECT_EQ(r.model->engine().lidSetup(), AwakeEngine::LidSetup::broken);
    EXPECT_TRUE(lid->statusLine()->isVisibleTo(lid));
    EXPECT_EQ(lid->statusText()->text(),
              "The system refuses to ignore the lid. Set Up asks again.");
    EXPECT_EQ(lid->statusText()->color(), PaletteColor::glow);
    EXPECT_EQ(bar(v), (QStringList{"Back", "Not Now", "[Set Up…]"}));

    // Repaired: the green line, and the bar offers Continue; "Set Up…" never moved on itself.
    r.power.installWorks = true;
    button(v, "Set Up…")->click();
    settle();
    EXPECT_EQ(v.step(), Step::lid);
    EXPECT_EQ(lid->statusText()->text(), "Set up. Turn it on in the main window under Stay awake.");
    EXPECT_EQ(lid->statusText()->color(), PaletteColor::okGreen);
    EXPECT_EQ(bar(v), (QStringList{"Back", "[Continue]"}));
    pressReturn(v);
    EXPECT_EQ(v.step(), Step::iPhone);
}

TEST(OnboardingView, AStepThatIsNotVisibleDrawsNoWideDotAndDoesNotMove) {
    AppRig r(false);
    OnboardingView v(*r.model, Step::lid); // a desktop: only the gallery builds this
    EXPECT_EQ(v.dots()->wide(), std::nullopt);
    EXPECT_EQ(v.dots()->accessibleName(), "Step 1 of 4");
    button(v, "Back")->click();
    button(v, "Not Now")->click();
    EXPECT_EQ(v.step(), Step::lid);
    r.power.installWorks = false;
    button(v, "Set Up…")->click();
    EXPECT_EQ(r.power.installCalls(), 1);
}

TEST(OnboardingView, StayAwakeCardsApplyAndFollowTheServices) {
    AppRig r;
    r.model->watcher().setEnabled(true);
    OnboardingView v(*r.model, Step::stayAwake);
    v.show(); // the view follows the services while it is on screen
    auto* step = qobject_cast<StayAwakeStep*>(v.stepView());
    ASSERT_NE(step, nullptr);
    const auto selected = [&] {
        QStringList out;
        for (AwakeOptionCard* c : step->cards())
            if (c->selected() && c->isChecked()) out << c->option().title;
        return out;
    };
    EXPECT_EQ(selected(), QStringList{"While agents run"});
    step->cards()[1]->click();
    EXPECT_TRUE(r.model->engine().manualOn());
    EXPECT_EQ(r.model->engine().remaining(), std::nullopt);
    EXPECT_EQ(selected(), QStringList{"Always"});
    step->cards()[1]->click(); // the selected card again: stays selected
    EXPECT_EQ(selected(), QStringList{"Always"});

    // A change made elsewhere (the panel) shows at once.
    r.model->engine().setManualOn(false);
    r.model->watcher().setEnabled(false);
    EXPECT_EQ(selected(), QStringList{"Off"});
}

TEST(OnboardingView, DoneStepRowsAndItsWayBackToThePhone) {
    AppRig r;
    bool closed = false;
    OnboardingView v(*r.model, Step::done, [&] { closed = true; });
    v.show(); // the view follows the services while it is on screen
    auto* done = qobject_cast<DoneStep*>(v.stepView());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->rows().size(), 2u);
    EXPECT_EQ(done->dividers(), 1);
    // The agents' exact-status row, in its compact form.
    ASSERT_NE(done->hooksRow(), nullptr);
    EXPECT_TRUE(done->hooksRow()->isVisibleTo(done));
    QStringList hookTexts;
    for (QLabel* l : done->hooksRow()->findChildren<QLabel*>())
        if (l->isVisibleTo(done)) hookTexts << l->text();
    EXPECT_TRUE(hookTexts.join('|').contains("Exact agent status"))
        << hookTexts.join('|').toStdString();
    // Its button is drawn like every other button of the onboarding, not as the desktop's
    // square push button.
    EXPECT_NE(qobject_cast<PanelButton*>(done->hooksRow()->button()), nullptr);
    laptop(*r.model);
    settle();
    EXPECT_EQ(done->rows().size(), 3u);
    EXPECT_EQ(done->dividers(), 2);
    EXPECT_EQ(v.dots()->count(), 5);

    // No phone yet: the iPhone row leads back to the iPhone step, and the dots follow.
    auto* back = qobject_cast<QAbstractButton*>(done->rows().back());
    ASSERT_NE(back, nullptr);
    back->click();
    settle();
    EXPECT_EQ(v.step(), Step::iPhone);
    EXPECT_EQ(v.dots()->wide(), 3);

    v.go(+1);
    r.model->cloud()->setPhone(CloudSync::PhoneLink::connected);
    done = qobject_cast<DoneStep*>(v.stepView());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(done->rows().back()), nullptr);
    EXPECT_TRUE(shownText(done).contains("Connected"));

    EXPECT_EQ(r.defaults.boolValue("onboarding.completed.v1"), std::nullopt);
    pressReturn(v);
    EXPECT_TRUE(closed);
    EXPECT_EQ(r.defaults.boolValue("onboarding.completed.v1"), true);
}

TEST(OnboardingView, TheIPhoneStepSaysNoPhoneCanLinkAndTurnsToContinueWhenOneDoes) {
    OnboardingRig rig;
    ASSERT_TRUE(rig.startSyncing());
    ManualStepTimers clock;
    OnboardingView v(rig.model(), Step::stayAwake);
    v.show();
    // On the stay-awake step the 10-second loop runs but reads nothing.
    clock.elapse(PhoneLinkRefresh::intervalMs);
    EXPECT_EQ(v.phoneRefresh().checks(), 0);

    v.go(+1);
    auto* step = qobject_cast<IPhoneStep*>(v.stepView());
    ASSERT_NE(step, nullptr);
    // Nothing to wait for: the line says no phone can link, and nothing spins.
    EXPECT_EQ(step->view().line, IPhoneStepModel::Line::cannotLink);
    EXPECT_EQ(shownText(step->linkLine()), "No phone can link to this computer yet.");
    EXPECT_TRUE(step->linkLine()->findChildren<PanelSpinner*>().isEmpty());
    EXPECT_EQ(bar(v), (QStringList{"Back", "Skip for Now"}));

    clock.elapse(PhoneLinkRefresh::intervalMs);
    EXPECT_EQ(v.phoneRefresh().checks(), 1);
    ASSERT_TRUE(waitUntil([&] { return clock.pending(PhoneLinkRefresh::intervalMs) == 1; }));
    EXPECT_EQ(rig.phoneReads(), 1);

    // Were a phone's record ever written into the store, the next check finds it: connected
    // line and Continue.
    ASSERT_TRUE(rig.linkPhone());
    clock.elapse(PhoneLinkRefresh::intervalMs);
    ASSERT_TRUE(waitUntil([&] { return rig.cloud().phone() == CloudSync::PhoneLink::connected; }));
    EXPECT_EQ(step->view().line, IPhoneStepModel::Line::connected);
    EXPECT_TRUE(shownText(step->linkLine()).contains("Your iPhone is connected"));
    EXPECT_EQ(bar(v), (QStringList{"Back", "[Continue]"}));

    v.hide();
    EXPECT_FALSE(v.phoneRefresh().running());
    EXPECT_EQ(clock.pending(PhoneLinkRefresh::intervalMs), 0);
}

TEST(OnboardingView, CopyLinkAndTheLinkSender) {
    AppRig r;
    platform::FakeWorkspace opener(false);
    platform::Workspace::install(&opener);
    OnboardingView v(*r.model, Step::iPhone);
    auto* step = qobject_cast<IPhoneStep*>(v.stepView());
    ASSERT_NE(step, nullptr);
    const QString link = Links::iPhoneAppURL().toString(QUrl::FullyEncoded);

    // A clipboard that does not take the text: the button keeps offering to copy.
    step->setClipboardWriter([](const QString&) { return false; });
    step->copyButton()->click();
    EXPECT_EQ(step->copyButton()->text(), "Copy Link");

    step->setClipboardWriter(&IPhoneStep::writeClipboard);
    QGuiApplication::clipboard()->setText("something else");
    step->copyButton()->click();
    step->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    EXPECT_EQ(step->copyButton()->text(), "Copied");
    EXPECT_EQ(step->copyButton()->symbol(), "checkmark");

    // No AirDrop here: the button that would send the link is not offered.
    EXPECT_TRUE(step->shareButton()->isHidden());

    // Leaving the step and coming back starts it over.
    button(v, "Back")->click();
    v.go(+1);
    settle();
    step = qobject_cast<IPhoneStep*>(v.stepView());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->copyButton()->text(), "Copy Link");
    platform::Workspace::install(nullptr);
}

TEST(OnboardingView, AnICloudProblemShowsWithItsFixEvenWhenDismissed) {
    AppRig r;
    r.model->setup().dismiss(SetupIssue::Kind::iCloudSignedOut);
    r.model->cloud()->setAccountStatus(CloudSync::AccountStatus::noAccount);
    OnboardingView v(*r.model, Step::iPhone);
    v.show(); // the view follows the services while it is on screen
    auto* step = qobject_cast<IPhoneStep*>(v.stepView());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->view().line, IPhoneStepModel::Line::issue);
    EXPECT_TRUE(shownText(step->linkLine()).contains("Not signed in to iCloud"));
    // No settings app to sign in with here: no button that would do nothing.
    EXPECT_EQ(step->fixButton(), nullptr);

    r.model->cloud()->setEntitled(false);
    r.model->cloud()->setAccountStatus(std::nullopt);
    QCoreApplication::processEvents(); // a line made on screen shows its new parts next turn
    EXPECT_TRUE(shownText(step->linkLine()).contains("This build can't use iCloud"));
    EXPECT_EQ(step->fixButton(), nullptr);
}

TEST(OnboardingView, EveryStepDrawsAtItsSizeInBothSchemes) {
    // With TOLVENOR_RENDER_DIR set, the pictures are written there.
    const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR");
    AppRig r(false);
    laptop(*r.model);
    for (Step step : Onboarding::allSteps)
        for (Scheme scheme : {Scheme::light, Scheme::dark}) {
            OnboardingView v(*r.model, step);
            Theme::apply(&v, scheme);
            const QImage picture = WidgetImage::render(&v, 2);
            EXPECT_EQ(picture.size(), QSize(1000, 920));
            if (!dir.isEmpty())
                picture.save(QStringLiteral("%1/onboarding-%2%3.png")
                                 .arg(dir)
                                 .arg(int(step))
                                 .arg(scheme == Scheme::dark ? "-dark" : ""));
        }
}

TEST(PushButton, TheFilledButtonsLabelReadsWellInBothSchemes) {
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const auto filled = PushButton::filled(scheme);
        EXPECT_EQ(filled.fill, Theme(scheme).color(PaletteColor::moonlight));
        const double ratio = Theme::contrast(filled.label, filled.fill);
        EXPECT_GE(ratio, 4.5) << (scheme == Scheme::dark ? "dark" : "light") << ": "
                              << filled.label.name().toStdString() << " on "
                              << filled.fill.name().toStdString() << " is " << ratio << ":1";
    }
    // The measure itself, on pairs whose ratio is known.
    EXPECT_NEAR(Theme::contrast(Qt::black, Qt::white), 21, 1e-9);
    EXPECT_NEAR(Theme::contrast(Qt::white, Qt::white), 1, 1e-9);
    EXPECT_NEAR(Theme::contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST(AwakeOptionCard, TheCardItselfIsSetInTheProgramsFont) {
    StayAwakeStepModel::Option option;
    option.title = QStringLiteral("Always");
    option.detail = QStringLiteral("Until you turn it off.");
    option.symbol = QStringLiteral("circle");
    AwakeOptionCard card(option, QStringLiteral("Recommended"));
    EXPECT_EQ(card.font().family(), PanelFont::family());
}
