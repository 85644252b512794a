// The tray icon follows the state rule and the person's scheme, reads on any tray, and its menu
// leads into the program and out of it.

#include "ui/TrayIcon.h"
#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "awake/AwakeEngine.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/JobRegistry.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "support/RecordingWindowRouter.h"
#include "support/TempHome.h"
#include "ui/panel/SchemeFollower.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QPainter>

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

TEST_F(TrayIconTest, TheMenuLeadsInAndOut) {
    RecordingWindowRouter router;
    int terminated = 0;
    bool heldAtEnd = true;
    TrayIcon tray(*model, [&] {
        ++terminated;
        heldAtEnd = power.systemHolds() > 0;
    });
    ASSERT_NE(tray.menu(), nullptr);
    QStringList titles;
    std::map<QString, QAction*> byTitle;
    for (QAction* a : tray.menu()->actions()) {
        if (a->isSeparator()) continue;
        titles << a->text();
        byTitle[a->text()] = a;
    }
    EXPECT_EQ(titles, (QStringList{"Open Tolvenor", "Settings\u2026", "Quit Tolvenor"}));

    // Open asks for the panel by the icon (whoever opens it decides where); Settings routes.
    std::vector<QRect> opened;
    QObject::connect(&tray, &TrayIcon::openRequested,
                     [&](const QRect& at) { opened.push_back(at); });
    byTitle["Open Tolvenor"]->trigger();
    EXPECT_EQ(opened, (std::vector<QRect>{tray.geometry()}));
    byTitle["Settings\u2026"]->trigger();
    EXPECT_EQ(router.calls, QStringList{"settings"});
    EXPECT_EQ(terminated, 0);

    // Quit gives the holds back, then ends.
    model->engine().startManual(std::nullopt);
    ASSERT_EQ(power.systemHolds(), 1);
    byTitle["Quit Tolvenor"]->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(heldAtEnd);
}

namespace {

// How many pixels of the glyph stand out from a tray of colour `tray` (3:1 or better, what a
// shape needs to be told from what is around it).
int standingOut(const QIcon& icon, int side, const QColor& tray) {
    QImage shown(side, side, QImage::Format_RGB32);
    shown.fill(tray);
    QPainter p(&shown);
    p.drawPixmap(0, 0, icon.pixmap(QSize(side, side), 1.0));
    p.end();
    int n = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            n += Theme::contrast(QColor(shown.pixel(x, y)), tray) >= 3;
    return n;
}

} // namespace

TEST_F(TrayIconTest, TheGlyphReadsOnLightAndDarkTraysAtItsNormalSize) {
    using S = MenuBarIcon::State;
    const QColor lightTray = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    const QColor darkTray = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
    for (Scheme scheme : {Scheme::light, Scheme::dark})
        for (S state : {S::quiet, S::working, S::needsYou, S::broken})
            for (int side : {16, 18, 22, 24})
                for (const QColor& tray : {lightTray, darkTray}) {
                    SCOPED_TRACE(testing::Message()
                                 << "state " << int(state)
                                 << (scheme == Scheme::dark ? " dark" : " light") << " scheme, "
                                 << side << " px on " << tray.name().toStdString());
                    const QIcon icon = TrayIcon::iconFor(state, scheme);
                    // The tube and its lens are outlined all round: far more than a few pixels.
                    EXPECT_GE(standingOut(icon, side, tray), side * 3);
                }

    // Drawn at the size asked for, in its shape: the dot of needsYou in the top-left corner,
    // the opposite corner empty.
    const QIcon icon = TrayIcon::iconFor(S::needsYou, Scheme::light);
    const QImage image = icon.pixmap(QSize(18, 18), 2.0).toImage();
    ASSERT_EQ(image.size(), QSize(36, 36));
    EXPECT_GT(qAlpha(image.pixel(7, 7)), 200);
    EXPECT_EQ(qAlpha(image.pixel(35, 0)), 0);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(22, 22)));
}

TEST_F(TrayIconTest, TheGlyphFollowsASwitchOfScheme) {
    TrayIcon tray(*model, [] {});
    const auto inkAt = [&tray] {
        // The darkest or lightest pixel of the glyph: its ink, not its rim.
        const QImage image = tray.icon().pixmap(QSize(36, 36), 1.0).toImage();
        int darkest = 255, lightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
                    lightest = std::max(lightest, qGray(image.pixel(x, y)));
                }
        return std::pair{darkest, lightest};
    };
    const Scheme first = tray.scheme();
    const Scheme other = first == Scheme::dark ? Scheme::light : Scheme::dark;
    emit SchemeFollower::shared().schemeChanged(other);
    EXPECT_EQ(tray.scheme(), other);
    model->engine().startManual(std::nullopt); // working: the tube at full strength
    const auto [darkest, lightest] = inkAt();
    // Dark ink for the light scheme, light ink for the dark one.
    if (other == Scheme::dark)
        EXPECT_GT(lightest, 230);
    else
        EXPECT_LT(darkest, 25);
    emit SchemeFollower::shared().schemeChanged(first);
    EXPECT_EQ(tray.scheme(), first);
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
