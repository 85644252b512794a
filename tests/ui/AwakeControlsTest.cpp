// The awake views attached to a real application model: what the person picks reaches the
// engine and the watcher, and what the services then report is what the views show.

#include "AppRig.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "ui/panel/model/AwakeMode.h"
#include "ui/panel/model/AwakeState.h"
#include "ui/panel/model/ThisMac.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/SegmentedControl.h"
#include "ui/panel/StayAwakeControls.h"
#include "ui/panel/SwitchControl.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMouseEvent>

namespace {

// The awake mode in one sentence, as the header and the card word it for this model.
QString summaryOf(const AppModel& model) {
    return AwakeMode::summary(AwakeState::read(model));
}

void click(SegmentedControl& control, int index) {
    const QPointF at = control.segmentRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, control.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &press);
}

PanelButton* button(StayAwakeControls& card, const QString& label) {
    for (PanelButton* b : card.durationButtons())
        if (b->text() == label) return b;
    return nullptr;
}

} // namespace

TEST(AwakeControls, SetAwakeEndsAnyHoldAndSetsWatchingButLeavesTheLidWish) {
    AppRig r;
    AppModel& m = *r.model;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        m.engine().setLidOverride(true);
        m.engine().startManual(5400);
        m.watcher().setEnabled(!on);
        m.setAwake(on);
        EXPECT_FALSE(m.engine().deadline());
        EXPECT_FALSE(m.engine().manualOn());
        EXPECT_EQ(m.watcher().enabled(), on);
        EXPECT_TRUE(m.engine().lidOverride());
        EXPECT_EQ(summaryOf(m),
                  on ? "while agents run, then sleeps · lid closed too" : "off, sleeps normally");
    }
    // A hold without an end ends too.
    m.engine().startManual(std::nullopt);
    m.setAwake(true);
    EXPECT_FALSE(m.engine().manualOn());
}

TEST(AwakeControls, SummaryReadsTheTimeLeftWhenAsked) {
    AppRig r;
    AppModel& m = *r.model;
    m.watcher().setEnabled(false);
    m.engine().startManual(5400);
    // 1:30:00 at the start, a moment later 1:29:59: never more than what was asked.
    const QString summary = summaryOf(m);
    EXPECT_TRUE(summary == "1:30:00 left, then it sleeps" ||
                summary == "1:29:59 left, then it sleeps")
        << summary.toStdString();
}

TEST(AwakeControls, StayAwakeCardDrivesTheServices) {
    AppRig r;
    AppModel& m = *r.model;
    m.watcher().setEnabled(false);
    m.battery().fixture(false, 100, true, false);
    StayAwakeControls card;
    card.resize(312, card.sizeHint().height());
    card.attach(m);
    card.show(); // a card follows the services while it is on screen
    EXPECT_EQ(card.model().mode, StayAwakeModel::off);
    EXPECT_EQ(card.model().summary, "Off, sleeps normally");

    // "8h" starts a hold of 28800 seconds and the card shows "Always".
    button(card, "8h")->click();
    EXPECT_TRUE(m.engine().manualOn());
    ASSERT_TRUE(m.engine().remaining());
    EXPECT_NEAR(*m.engine().remaining(), 28800, 2);
    EXPECT_EQ(card.modeControl()->selected(), StayAwakeModel::always);
    EXPECT_TRUE(card.model().summary.endsWith(" left, then it sleeps"));
    EXPECT_FALSE(m.watcher().enabled()); // watching was never turned on ...
    m.engine().setManualOn(false);       // ... so when the hold ends, the card reads Off
    EXPECT_EQ(card.modeControl()->selected(), StayAwakeModel::off);

    // A duration during a timed hold starts it again from now.
    button(card, "30m")->click();
    button(card, "2h")->click();
    EXPECT_NEAR(*m.engine().remaining(), 7200, 2);

    // "Always" during a timed hold makes it a hold without an end.
    click(*card.modeControl(), StayAwakeModel::always);
    EXPECT_TRUE(m.engine().manualOn());
    EXPECT_FALSE(m.engine().deadline());
    EXPECT_EQ(card.model().summary, "Always, until you turn it off");

    // "While agents run" ends the hold and turns watching on; "Off" ends it and turns it off.
    click(*card.modeControl(), StayAwakeModel::whileAgentsRun);
    EXPECT_FALSE(m.engine().manualOn());
    EXPECT_TRUE(m.watcher().enabled());
    EXPECT_EQ(card.modeControl()->selected(), StayAwakeModel::whileAgentsRun);
    button(card, "1h")->click();
    click(*card.modeControl(), StayAwakeModel::off);
    EXPECT_FALSE(m.engine().deadline());
    EXPECT_FALSE(m.engine().manualOn());
    EXPECT_FALSE(m.watcher().enabled());
    EXPECT_EQ(card.modeControl()->selected(), StayAwakeModel::off);

    // Always leaves watching as it was.
    m.watcher().setEnabled(true);
    click(*card.modeControl(), StayAwakeModel::always);
    EXPECT_TRUE(m.watcher().enabled());

    // The lid switch sets the lid-closed wish, which the summary then tells.
    ASSERT_EQ(card.model().lidRow, StayAwakeModel::LidRow::lidSwitch);
    card.lidSwitch()->click();
    EXPECT_TRUE(m.engine().lidOverride());
    EXPECT_TRUE(card.lidSwitch()->isOn());
    EXPECT_TRUE(card.model().summary.endsWith(" · lid closed too"));
    card.lidSwitch()->click();
    EXPECT_FALSE(m.engine().lidOverride());
}

TEST(AwakeControls, SetUpInstallsLidSupportAndBecomesTheSwitch) {
    AppRig r(/*lidReady=*/false);
    AppModel& m = *r.model;
    ASSERT_FALSE(m.engine().lidSupportReady());
    StayAwakeControls card;
    card.attach(m);
    card.show();

    m.battery().fixture(false, 100, true, false);
    EXPECT_EQ(card.model().lidRow, StayAwakeModel::LidRow::none); // no lid, nothing to set up
    m.battery().fixture(true, 80, true, false);
    ASSERT_EQ(card.model().lidRow, StayAwakeModel::LidRow::setUp);

    // A cancelled or failed setup leaves the set-up row and the wish as they were.
    r.power.installWorks = false;
    card.setUpButton()->click();
    EXPECT_EQ(r.power.installCalls(), 1);
    EXPECT_EQ(card.model().lidRow, StayAwakeModel::LidRow::setUp);
    EXPECT_FALSE(m.engine().lidOverride());
    // ...and says under the row what was asked and why it could not be done.
    EXPECT_EQ(card.model().lidNote,
              "Asked the system to keep this computer awake with the lid closed, but it can't: "
              "the system refused.");
    EXPECT_FALSE(card.lidNote()->isHidden());
    EXPECT_EQ(card.lidNote()->text(), *card.model().lidNote);

    r.power.installWorks = true;
    card.setUpButton()->click();
    EXPECT_EQ(r.power.installCalls(), 2);
    EXPECT_TRUE(m.engine().lidSupportReady());
    EXPECT_EQ(card.model().lidRow, StayAwakeModel::LidRow::lidSwitch);
    EXPECT_FALSE(card.lidSwitch()->isHidden());
    EXPECT_TRUE(card.lidSwitch()->isOn());
    EXPECT_TRUE(card.setUpButton()->isHidden());
    EXPECT_TRUE(card.lidNote()->isHidden());
}

TEST(AwakeControls, HeaderFollowsTheServicesAndItsSwitchSetsTheMode) {
    AppRig r;
    AppModel& m = *r.model;
    ThisMac::setNameOverride(QStringLiteral("Lab’s Mac Studio"));
    m.watcher().setEnabled(false);
    m.battery().fixture(false, 100, true, false);
    PanelHeader header;
    header.attach(m);
    header.show();
    EXPECT_EQ(header.model().title, QStringLiteral("Lab’s Mac Studio")); // the override is kept
    EXPECT_EQ(header.model().ring.device, DeviceKind::studio);
    EXPECT_EQ(header.model().stateLine, "Not kept awake, sleeps normally");
    EXPECT_FALSE(header.awakeSwitch()->isOn());

    header.awakeSwitch()->click();
    EXPECT_TRUE(m.watcher().enabled());
    EXPECT_TRUE(header.awakeSwitch()->isOn());
    EXPECT_EQ(header.model().cupColor, PaletteColor::glow);
    EXPECT_EQ(header.model().awakeHelp, "Stay awake: while agents run, then sleeps");

    m.engine().setAgentHold(true);
    m.watcher().setMatches({"Claude Code", "Codex"});
    EXPECT_EQ(header.model().stateLine, "Working · Claude Code +1");
    EXPECT_TRUE(header.model().ring.cup);

    m.engine().startManual(125);
    EXPECT_TRUE(header.model().stateLine == "Awake · 2:05 left" ||
                header.model().stateLine == "Awake · 2:04 left")
        << header.model().stateLine.toStdString();

    m.battery().fixture(true, 15, false, false);
    m.engine().setGuardrailBlocked(true);
    EXPECT_EQ(header.model().stateLine, "Resting to save the battery (20%)");
    EXPECT_EQ(header.model().stateColor, PaletteColor::alert);
    EXPECT_FALSE(header.model().ring.cup);
    EXPECT_TRUE(header.model().ring.low);
    EXPECT_EQ(header.model().ring.device, DeviceKind::laptop);

    // Flipping the switch off runs the whole sequence: the hold ends and watching stops.
    header.awakeSwitch()->click();
    EXPECT_FALSE(m.engine().manualOn());
    EXPECT_FALSE(m.engine().deadline());
    EXPECT_FALSE(m.watcher().enabled());
    EXPECT_FALSE(header.awakeSwitch()->isOn());
    ThisMac::setNameOverride(std::nullopt);
}
