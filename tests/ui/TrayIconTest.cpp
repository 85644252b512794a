// The tray icon follows the state rule and offers the quit action.

#include "ui/TrayIcon.h"
#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "awake/AwakeEngine.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/JobRegistry.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

namespace {

class TrayIconTest : public ::testing::Test {
protected:
    TrayIconTest() {
        platform::PowerControl::install(&power);
        platform::LoginItem::install(&login);
        model = std::make_unique<AppModel>(journal);
    }
    ~TrayIconTest() override {
        model.reset();
        platform::LoginItem::install(nullptr);
        platform::PowerControl::install(nullptr);
    }

    TempHome home;
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
    ServiceJournal journal;
    std::unique_ptr<AppModel> model;
};

} // namespace

TEST_F(TrayIconTest, FollowsTheEngine) {
    using S = MenuBarIcon::State;
    TrayIcon tray(*model, [] {});
    int changed = 0;
    QObject::connect(&tray, &TrayIcon::stateChanged, [&] { ++changed; });
    AwakeEngine& engine = model->engine();

    EXPECT_EQ(tray.state(), S::quiet);
    EXPECT_EQ(tray.toolTip(), "Tolvenor");
    EXPECT_FALSE(tray.icon().isNull());

    engine.startManual(std::nullopt);
    EXPECT_EQ(tray.state(), S::working);
    EXPECT_EQ(tray.toolTip(), "Tolvenor: keeping this computer awake");

    engine.setGuardrailBlocked(true);
    EXPECT_EQ(tray.state(), S::broken);
    EXPECT_EQ(tray.toolTip(), "Tolvenor: stopped keeping this computer awake");
    engine.setGuardrailBlocked(false);
    engine.setThermalBlocked(true);
    EXPECT_EQ(tray.state(), S::broken);
    engine.setThermalBlocked(false);

    engine.setManualOn(false);
    engine.setAgentHold(true);
    EXPECT_EQ(tray.state(), S::working);
    engine.setAgentHold(false);
    EXPECT_EQ(tray.state(), S::quiet);
    // Every step above changed the state; a hold asked for passes through "not yet in force"
    // on its way, so a step may change it twice.
    EXPECT_GE(changed, 8);
}

TEST_F(TrayIconTest, JobsWaitingOnThePersonBeatWorkingButNotBroken) {
    using S = MenuBarIcon::State;
    TrayIcon tray(*model, [] {});
    AwakeEngine& engine = model->engine();
    engine.startManual(std::nullopt);

    std::vector<Job> waiting;
    for (const char* id : {"a", "b", "c"}) {
        Job job;
        job.id = id;
        job.title = id;
        job.state = Job::needsYou(Job::Reason::input);
        waiting.push_back(job);
    }
    model->jobs().fixture(waiting);
    EXPECT_EQ(tray.state(), S::needsYou);
    EXPECT_EQ(tray.toolTip(), "Tolvenor: something is waiting on you");

    engine.setThermalBlocked(true);
    EXPECT_EQ(tray.state(), S::broken);
    engine.setThermalBlocked(false);

    model->jobs().fixture({});
    EXPECT_EQ(tray.state(), S::working);
}

TEST_F(TrayIconTest, QuitGivesTheHoldsBackThenEnds) {
    int terminated = 0;
    bool heldAtEnd = true;
    TrayIcon tray(*model, [&] {
        ++terminated;
        heldAtEnd = power.systemHolds() > 0;
    });
    ASSERT_NE(tray.menu(), nullptr);
    const QList<QAction*> actions = tray.menu()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "Quit");

    model->engine().startManual(std::nullopt);
    ASSERT_EQ(power.systemHolds(), 1);
    actions[0]->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(heldAtEnd);
}

TEST_F(TrayIconTest, GlyphKeepsItsShapeInTheTextColour) {
    const QIcon icon = TrayIcon::iconFor(MenuBarIcon::State::needsYou);
    EXPECT_TRUE(icon.isMask());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(18, 18)));
    EXPECT_TRUE(sizes.contains(QSize(36, 36)));
    // The dot of needsYou in the top-left corner is drawn, the opposite corner is empty.
    const QImage image = icon.pixmap(QSize(18, 18), 2.0).toImage();
    ASSERT_EQ(image.size(), QSize(36, 36));
    EXPECT_GT(qAlpha(image.pixel(7, 7)), 200);
    EXPECT_EQ(qAlpha(image.pixel(35, 0)), 0);
}

TEST_F(TrayIconTest, AProcessTheDiagnosisNamesWaitsOnThePerson) {
    using S = MenuBarIcon::State;
    TrayIcon tray(*model, [] {});
    model->engine().startManual(std::nullopt);
    DiagnosisEngine& diagnosis = model->diagnosis();

    diagnosis.setActive(QStringLiteral("node"),
                        QStringLiteral("node has been busy 1m at 97% CPU."));
    EXPECT_EQ(tray.state(), S::needsYou);
    // The icon reads the name.
    diagnosis.setActive(QStringLiteral("node"), std::nullopt);
    EXPECT_EQ(tray.state(), S::needsYou);
    model->engine().setGuardrailBlocked(true);
    EXPECT_EQ(tray.state(), S::broken);
    model->engine().setGuardrailBlocked(false);

    diagnosis.dismiss();
    EXPECT_EQ(tray.state(), S::working);
}
