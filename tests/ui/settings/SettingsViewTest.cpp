// The settings form over a real model: every control writes its service and the key the
// service keeps, failures show as the services' real state, the buttons reach the router, the
// desktop opener and the updater, and the window opens through the router at its full height.

#include "ui/settings/SettingsView.h"
#include "../LogRecorder.h"
#include "analytics/Analytics.h"
#include "app/SetupChecks.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "jobs/AgentHooks.h"
#include "jobs/JobRegistry.h"
#include "machine/BrowserTabsReader.h"
#include "SettingsRig.h"
#include "support/RecordingWindowRouter.h"
#include "support/WaitUntil.h"
#include "ui/panel/AnalyticsLogSheet.h"
#include "ui/panel/AnalyticsToggle.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelIssueRow.h"
#include "ui/panel/PanelLink.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/panel/SwitchControl.h"
#include "ui/panel/Theme.h"
#include "ui/settings/ProcessPickerView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/WidgetImage.h"

#include <functional>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QUrlQuery>

namespace {

// Analytics configured to report to a closed port on this machine, with usage details allowed.
QVariantMap analyticsBuild() {
    return {{"TolvenorAnalyticsKey", "test-key"},
            {"TolvenorAnalyticsHost", "http://127.0.0.1:9"},
            {"TolvenorAnalyticsDetails", true}};
}

template <typename T = QAbstractButton> T* control(SettingsView& view, const QString& name) {
    return view.findChild<T*>(name);
}

// Clicks a control and lets the form redraw.
void press(SettingsView& view, const QString& name) {
    QAbstractButton* b = control(view, name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    ASSERT_TRUE(b->isEnabled()) << name.toStdString();
    b->click();
    QCoreApplication::processEvents();
}

QString text(SettingsView& view, const QString& name) {
    if (auto* paragraph = control<PanelParagraph>(view, name)) return paragraph->text();
    QLabel* label = control<QLabel>(view, name);
    return label ? label->text() : QStringLiteral("<none>");
}

TEST(SettingsView, EachControlWritesItsServiceAndItsKey) {
    SettingsRig rig(analyticsBuild());
    AppModel& model = rig.model();
    model.battery().fixture(true, 80, false, false);
    SettingsView view(model, 560);
    view.show(); // the form follows the services while it is on screen

    using Read = std::function<QVariant()>;
    struct Case {
        QString control;
        Read service;
        QString key; // empty: the system keeps it, not the defaults
        QVariant value;
    } cases[] = {
        {"watchEnabled", [&] { return QVariant(model.watcher().enabled()); }, "watchEnabled",
         false},
        {"watchEnabled", [&] { return QVariant(model.watcher().enabled()); }, "watchEnabled", true},
        {"keepScreenOn", [&] { return QVariant(model.engine().keepScreenOn()); }, "keepScreenOn",
         true},
        {"lidOverride", [&] { return QVariant(model.engine().lidOverride()); }, "lidOverride",
         true},
        {"guardrailEnabled", [&] { return QVariant(model.battery().guardrailEnabled()); },
         "guardrailEnabled", false},
        {"guardrailEnabled", [&] { return QVariant(model.battery().guardrailEnabled()); },
         "guardrailEnabled", true},
        {"thresholdUp", [&] { return QVariant(model.battery().threshold()); }, "guardrailThreshold",
         25},
        {"thresholdDown", [&] { return QVariant(model.battery().threshold()); },
         "guardrailThreshold", 20},
        {"thresholdDown", [&] { return QVariant(model.battery().threshold()); },
         "guardrailThreshold", 15},
        {"launchAtLogin", [&] { return QVariant(model.launchAtLogin()); }, "", true},
        {"counting", [&] { return QVariant(model.analytics().counting()); }, "analytics.counting",
         false},
        {"sharing", [&] { return QVariant(model.analytics().isSharing()); }, "analytics.consent",
         "granted"},
        {"browserTabs", [&] { return QVariant(model.browserTabs().enabled()); },
         "browserTabs.enabled", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.toStdString() + " -> " + c.value.toString().toStdString());
        press(view, c.control);
        if (c.key.isEmpty()) {
            EXPECT_EQ(c.service(), c.value);
        } else {
            const auto stored = rig.defaults.object(c.key);
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(*stored, c.value);
            if (c.value.typeId() == QMetaType::Bool || c.value.typeId() == QMetaType::Int) {
                EXPECT_EQ(c.service().toString(), c.value.toString());
            }
        }
        // The control shows the service's value after the redraw.
        if (auto* s = control<SwitchControl>(view, c.control)) {
            EXPECT_EQ(QVariant(s->isOn()).toString(), c.service().toString());
        }
    }
    EXPECT_TRUE(rig.login.registered);
    EXPECT_EQ(text(view, "thresholdLabel"), "Sleep below 15%");
}

TEST(SettingsView, TheStepperStopsAtItsEdges) {
    SettingsRig rig({}, {{"guardrailThreshold", qint64(45)}});
    rig.model().battery().fixture(true, 80, false, false);
    SettingsView view(rig.model(), 560);
    view.show(); // the form follows the services while it is on screen
    press(view, "thresholdUp");
    EXPECT_EQ(text(view, "thresholdLabel"), "Sleep below 50%");
    EXPECT_FALSE(control(view, "thresholdUp")->isEnabled());
    rig.model().battery().setThreshold(10);
    view.refresh();
    EXPECT_FALSE(control(view, "thresholdDown")->isEnabled());
    EXPECT_TRUE(control(view, "thresholdUp")->isEnabled());
}

TEST(SettingsView, ChangesUpdateTheRowsInPlaceSoFocusSurvives) {
    SettingsRig rig;
    BatteryMonitor& battery = rig.model().battery();
    battery.fixture(true, 80, false, false);
    SettingsView view(rig.model(), 560);
    view.show(); // the form follows the services while it is on screen
    view.show();
    QAbstractButton* up = control(view, "thresholdUp");
    QAbstractButton* screen = control(view, "keepScreenOn");
    QLabel* line = control<QLabel>(view, "batteryRowText");
    ASSERT_TRUE(up && screen && line);
    up->setFocus();

    // The battery's reading every few seconds, and a step of the stepper itself.
    battery.fixture(true, 79, false, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(line->text(), "79% · on battery");
    press(view, "thresholdUp");
    EXPECT_EQ(text(view, "thresholdLabel"), "Sleep below 25%");
    rig.model().engine().setKeepScreenOn(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(static_cast<SwitchControl*>(screen)->isOn());
    // The same widgets, the focus where it was.
    EXPECT_EQ(control(view, "thresholdUp"), up);
    EXPECT_EQ(control(view, "keepScreenOn"), screen);
    EXPECT_EQ(control<QLabel>(view, "batteryRowText"), line);
    EXPECT_TRUE(up->hasFocus());

    // A row that comes or goes builds its section again.
    battery.setGuardrailEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(control(view, "thresholdUp"), nullptr);
}

TEST(SettingsView, StoredThresholdsAreShownAsStoredAndWritesAreClamped) {
    struct Case {
        QVariant stored;
        QString label;
        int afterDown;
    } cases[] = {
        {"garbage", "Sleep below 20%", 15},
        {qint64(99), "Sleep below 99%", 50},
        {QVariant(), "Sleep below 20%", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        QVariantMap stored;
        if (c.stored.isValid()) stored.insert("guardrailThreshold", c.stored);
        SettingsRig rig({}, stored);
        rig.model().battery().fixture(true, 80, false, false);
        SettingsView view(rig.model(), 560);
        view.show(); // the form follows the services while it is on screen
        EXPECT_EQ(text(view, "thresholdLabel"), c.label);
        press(view, "thresholdDown");
        EXPECT_EQ(rig.defaults.object("guardrailThreshold")->toInt(), c.afterDown);
    }
}

TEST(SettingsView, WithoutABatteryOrGuardrailTheirRowsGo) {
    SettingsRig rig;
    SettingsView view(rig.model(), 560);
    view.show(); // the form follows the services while it is on screen
    EXPECT_EQ(control<QWidget>(view, "batteryRow"), nullptr);
    EXPECT_EQ(control(view, "guardrailEnabled"), nullptr);
    EXPECT_EQ(control(view, "thresholdUp"), nullptr);
    // The lid row shows on every machine; there is no rule to remove on this platform.
    EXPECT_NE(control(view, "lidOverride"), nullptr);
    EXPECT_EQ(control(view, "lidRemoveSetup"), nullptr);

    rig.model().battery().fixture(true, 80, false, false);
    rig.model().battery().setGuardrailEnabled(false);
    view.refresh();
    EXPECT_NE(control<QWidget>(view, "batteryRow"), nullptr);
    EXPECT_EQ(control(view, "thresholdUp"), nullptr);
    press(view, "guardrailEnabled");
    EXPECT_EQ(text(view, "thresholdLabel"), "Sleep below 20%");
}

TEST(SettingsView, AFailedLoginItemChangeFlipsTheSwitchBack) {
    SettingsRig rig;
    rig.login.failure = QStringLiteral("not allowed");
    SettingsView view(rig.model(), 560);
    view.show(); // the form follows the services while it is on screen
    press(view, "launchAtLogin");
    EXPECT_FALSE(rig.model().launchAtLogin());
    EXPECT_FALSE(control<SwitchControl>(view, "launchAtLogin")->isOn());
    EXPECT_TRUE(rig.login.calls.contains("register"));
}

TEST(SettingsView, WatchingOffHidesTheLineAndThePickerButtonButNotAnOpenSheet) {
    SettingsRig rig;
    SettingsView view(rig.model(), 560);
    view.show(); // the form follows the services while it is on screen
    EXPECT_EQ(text(view, "watchStatusLine"), "no agents running");
    press(view, "choosePicker");
    ASSERT_NE(view.picker(), nullptr);
    EXPECT_TRUE(view.picker()->isVisible());
    // Centred on the settings window it was opened from.
    const QPoint off = view.picker()->geometry().center() - view.geometry().center();
    EXPECT_LE(off.manhattanLength(), 1) << off.x() << "," << off.y();
    press(view, "watchEnabled");
    EXPECT_EQ(control<QLabel>(view, "watchStatusLine"), nullptr);
    EXPECT_EQ(control(view, "choosePicker"), nullptr);
    EXPECT_TRUE(view.picker()->isVisible());

    rig.model().watcher().setEnabled(true);
    rig.model().watcher().setMatches({"claude \u00B7 storefront"});
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "watchStatusLine"), "watching claude \u00B7 storefront");
}

TEST(SettingsView, ButtonsReachTheRouterTheOpenerAndTheUpdater) {
    RecordingWindowRouter router;
    SettingsRig rig({{"SUFeedURL", "https://example.com/appcast.xml"}});
    AppModel& model = rig.model();
    SettingsView view(model, 560);
    view.show(); // the form follows the services while it is on screen

    press(view, "showAgain");
    press(view, "getIPhoneApp");
    EXPECT_EQ(router.calls, (QStringList{"onboarding:0", "onboarding:3"}));

    press(view, "feedback");
    ASSERT_EQ(rig.workspace.opened.size(), 1u);
    EXPECT_EQ(rig.workspace.opened[0], view.viewModel().mailURL);
    EXPECT_EQ(rig.workspace.opened[0].scheme(), "mailto");

    ASSERT_NE(model.updater().controller(), nullptr);
    press(view, "checkForUpdates");
    EXPECT_EQ(rig.update.interactiveChecks, 1);

    // A linked phone needs no app; a release without a feed offers no update check.
    model.cloud()->setPhone(CloudSync::PhoneLink::connected);
    model.updater().setEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(control(view, "getIPhoneApp"), nullptr);
    EXPECT_EQ(control(view, "checkForUpdates"), nullptr);
}

TEST(SettingsView, CloudLineAndWidgetRowFollowTheSync) {
    SettingsRig rig;
    CloudSync& cloud = *rig.model().cloud();
    SettingsView view(rig.model(), 560);
    view.show(); // the form follows the services while it is on screen
    cloud.setState(CloudSync::State::error("offline"));
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "cloudLine"), "Sync error: offline");
    EXPECT_EQ(control<QWidget>(view, "widgetLiveRow"), nullptr);
    EXPECT_TRUE(QUrlQuery(view.viewModel().mailURL)
                    .queryItemValue("body", QUrl::FullyDecoded)
                    .endsWith("\nPairing: Sync error: offline"));

    cloud.setState(CloudSync::State::syncing());
    cloud.widgetPusher().setLive(WidgetPusher::Refused{403}, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(view, "cloudLine"), "No iPhone can link yet");
    ASSERT_NE(control<QWidget>(view, "widgetLiveRow"), nullptr);
    EXPECT_EQ(view.viewModel().widgetLiveRow->title,
              "Widget live updates: off until an iPhone links");
    cloud.setPhone(CloudSync::PhoneLink::connected);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.viewModel().widgetLiveRow->title,
              "Widget live updates: relay refused this computer");

    // A store that cannot be used is named by its whole path: the line wraps inside the form,
    // and the button beside it keeps its text.
    cloud.setPhone(CloudSync::PhoneLink::notSeen);
    cloud.setState(CloudSync::State::error(
        "cannot open the cloud store /home/someone/.local/share/Tolvenor/"
        "iCloud.app.tolvenor.sqlite: it holds another program's database (table \"users\"), "
        "so it's left alone"));
    view.show();
    QCoreApplication::processEvents();
    // The section was built anew (the button came back): the old one goes first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    auto* line = control<PanelParagraph>(view, "cloudLine");
    auto* get = control(view, "getIPhoneApp");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(get, nullptr);
    EXPECT_LE(line->mapTo(&view, QPoint(line->width(), 0)).x(), SettingsView::width);
    // The new row is shown on one turn of the event loop and laid out for its width on the
    // next.
    QCoreApplication::processEvents();
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_GE(get->width(), get->sizeHint().width());
    EXPECT_LE(get->mapTo(&view, QPoint(get->width(), 0)).x(), SettingsView::width);
}

TEST(SettingsView, IssuesShowDismissedOnesAndAFailedOpenLeavesTheIssue) {
    SettingsRig rig;
    AppModel& model = rig.model();
    SettingsView view(model, 560);
    view.show(); // the form follows the services while it is on screen
    // Nothing wrong on a fresh model but what the platform reports: read it from the model.
    const auto before = model.setup().issues(model, true);
    EXPECT_EQ(control<QWidget>(view, "allInPlace") != nullptr, before.empty());

    model.cloud()->setAccountStatus(platform::CloudAccountStatus::noAccount);
    model.setup().dismiss(SetupIssue::Kind::iCloudSignedOut);
    QCoreApplication::processEvents();
    auto* row = control<PanelIssueRow>(view, "issue:iCloudSignedOut");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->dismissButton(), nullptr);
    // No settings pane to sign in with here: the row offers no button that would do nothing.
    EXPECT_EQ(row->actionButton(), nullptr);
    EXPECT_TRUE(rig.workspace.opened.empty());

    // The guardrail's fix opens the settings, which are open already: no button.
    model.battery().fixture(true, 5, false, false);
    model.engine().setGuardrailBlocked(true);
    QCoreApplication::processEvents();
    row = control<PanelIssueRow>(view, "issue:guardrail");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->actionButton(), nullptr);

    // A fix button stands at the row's trailing edge, level with the title, not under it.
    view.resize(view.size());
    view.show();
    QCoreApplication::processEvents();
    row = nullptr;
    for (PanelIssueRow* candidate : view.findChildren<PanelIssueRow*>())
        if (candidate->actionButton() && candidate->isVisible()) row = candidate;
    ASSERT_NE(row, nullptr) << "no listed issue offers a fix here";
    QWidget* fix = row->actionButton();
    EXPECT_GT(fix->geometry().left(), row->width() / 2);
    EXPECT_LT(fix->geometry().top(), 8);
}

TEST(SettingsView, TurnOnForExactStatusOnlyWhileAnAgentCanBeSetUpHere) {
    SettingsRig rig;
    AppModel& model = rig.model();
    Job agent;
    agent.id = "agent:storefront";
    agent.source = "Agent";
    agent.title = "storefront";
    agent.kind = Job::Kind::agent;
    agent.state = Job::Running{};
    agent.startedAt = agent.since = QDateTime::currentDateTimeUtc();
    agent.offer = Job::Offer::exactAgentStatus;
    model.jobs().fixture({agent});
    SettingsView view(model, 560);
    view.show();
    QCoreApplication::processEvents();
    // Neither agent keeps its settings in this home: "Turn On" would do nothing, so it is not
    // offered, and the Agents section says how an agent comes to be set up.
    EXPECT_EQ(control<PanelIssueRow>(view, "issue:agentHooks"), nullptr);
    auto* hint = view.findChild<QLabel*>("hooksHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisibleTo(&view));

    // Claude Code has run once here: now there is something to turn on.
    QDir().mkpath(rig.home.file(".claude"));
    model.setHooks(AgentHooks::live().status());
    QCoreApplication::processEvents();
    auto* row = control<PanelIssueRow>(view, "issue:agentHooks");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->actionButton(), nullptr);
    EXPECT_EQ(row->actionButton()->text(), "Turn On");
    row->actionButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(rig.home.file(".claude/settings.json")));
    EXPECT_EQ(control<PanelIssueRow>(view, "issue:agentHooks"), nullptr);
}

TEST(SettingsView, ShowingTheFormRefreshesTheSetupChecks) {
    SettingsRig rig;
    SettingsView view(rig.model(), 560);
    const auto reads = rig.login.calls.count("enabled");
    view.show();
    EXPECT_EQ(rig.login.calls.count("enabled"), reads + 1);
    view.hide();
    view.show();
    EXPECT_EQ(rig.login.calls.count("enabled"), reads + 2);
}

TEST(SettingsView, DrawsInBothSchemesWithNothingLogged) {
    // With TOLVENOR_RENDER_DIR set, the pictures are written there to look at.
    LogRecorder log;
    SettingsRig rig(analyticsBuild());
    AppModel& model = rig.model();
    model.battery().fixture(true, 84, false, false);
    model.cloud()->setState(CloudSync::State::syncing());
    model.watcher().setMatches({"Claude Code", "Codex"});
    model.engine().setGuardrailBlocked(true);
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        SettingsView view(model, 1400);
        view.show(); // the form follows the services while it is on screen
        Theme::apply(&view, scheme);
        view.refresh();
        const QImage image = WidgetImage::render(&view, 2);
        EXPECT_EQ(image.size(), QSize(880, 2800));
        if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty())
            image.save(dir + (scheme == Scheme::dark ? "/settings-dark.png" : "/settings.png"));
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(SettingsWindow, OpensThroughTheRouterOnceAt560Points) {
    SettingsRig rig;
    WindowRouter router;
    EXPECT_FALSE(router.hasSettings());
    SettingsWindow::registerWith(router, rig.model());
    ASSERT_TRUE(router.hasSettings());
    router.openSettings();
    router.openSettings();
    std::vector<SettingsWindow*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsWindow*>(w)) windows.push_back(s);
    ASSERT_EQ(windows.size(), 1u);
    SettingsWindow* window = windows[0];
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view()->size(), QSize(440, 560));
    delete window;
}

TEST(SettingsWindow, EscapeClosesItAsItsCloseButtonDoesAndTheSheetOverItFirst) {
    SettingsRig rig;
    SettingsWindow window(rig.model());
    SettingsView& view = *window.view();
    const auto open = [&] {
        window.present();
        return QTest::qWaitForWindowActive(&window);
    };

    // With no control focused the key goes to the window itself.
    ASSERT_TRUE(open());
    if (QWidget* focus = window.focusWidget()) focus->clearFocus();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    // With a switch focused: closed, and the switch left as it was.
    ASSERT_TRUE(open());
    QAbstractButton* watching = control(view, "watchEnabled");
    ASSERT_NE(watching, nullptr);
    watching->setFocus();
    const bool enabled = rig.model().watcher().enabled();
    QTest::keyClick(watching, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(rig.model().watcher().enabled(), enabled);

    // The picker sheet over it takes the first Escape: typed in its search field, the first
    // one clears the search, the next closes the sheet; the window stays until one more.
    ASSERT_TRUE(open());
    view.openPicker();
    QPointer<ProcessPickerView> sheet = view.picker();
    ASSERT_TRUE(sheet);
    // The window under the sheet takes no keys while the sheet is up, Escape neither, even
    // where the desktop leaves it the active window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    sheet->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    QTest::keyClicks(sheet->searchField(), "node");
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->searchField()->text(), "");
    QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(view.picker(), nullptr);
    EXPECT_TRUE(window.isVisible());
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    // Closed is only hidden: it opens again as it was.
    ASSERT_TRUE(open());
    EXPECT_EQ(window.view(), &view);
}

} // namespace

TEST(SettingsView, SeeWhatsSentOpensTheAnalyticsLog) {
    SettingsRig rig(analyticsBuild());
    SettingsView view(rig.model(), 560);
    view.show(); // the form follows the services while it is on screen
    auto* analytics = view.findChild<AnalyticsToggle*>();
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(analytics->logLink()->text(), QStringLiteral("See what's sent\u2026"));
    analytics->logLink()->click();
    ASSERT_NE(analytics->logSheet(), nullptr);
    EXPECT_TRUE(analytics->logSheet()->isVisible());
    analytics->logSheet()->close();
}
