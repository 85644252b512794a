// The gallery's states, baseline, fixture history, snapshots and sample data, on the gallery's
// own inert model; and every fixture entry point, which must leave nothing outside the process.

#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "explain/DiagnosisEngine.h"
#include "FixtureDump.h"
#include "GalleryRig.h"
#include "jobs/JobRegistry.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "ui/panel/model/PanelFixtures.h"
#include "ui/panel/model/ThisMac.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <QCoreApplication>

namespace {

// Connects a change signal to a callback.
using Watch = std::function<QMetaObject::Connection(std::function<void()>)>;
// Returns a Watch that, when handed a callback, connects the sender's parameterless signal to it
// and returns the connection so the caller can disconnect once done; sender must still be alive
// when the Watch is called.
template <typename T> Watch on(T* sender, void (T::*signal)()) {
    return
        [sender, signal](std::function<void()> f) { return QObject::connect(sender, signal, f); };
}

// Each TEST_F builds its own GalleryRig, so the model and the rig's platform call log start fresh
// for every test.
class StateGalleryTest : public ::testing::Test {
protected:
    GalleryRig rig;
    AppModel& model() { return *rig.model; }
};

} // namespace

// As the checks pin it, the point at index i is base, plus half the spread on a sine of i/2.3,
// plus half on a cosine of i/5.1, plus trend times i over the count, which defaults to 24.
TEST(StateGallerySeries, PointsFollowTheTwoWavesAndTheTrend) {
    EXPECT_EQ(StateGallery::series(14, 10).size(), 24u);
    EXPECT_DOUBLE_EQ(StateGallery::series(14, 10)[0], 19);
    EXPECT_DOUBLE_EQ(StateGallery::series(20, 2)[0], 21);
    // With a spread of 4, each wave carries an amplitude of 2.
    const double at5 = 50 + 2 * std::sin(5 / 2.3) + 2 * std::cos(5 / 5.1);
    EXPECT_DOUBLE_EQ(StateGallery::series(50, 4)[5], at5);
    // A trend of 12 over 24 points adds 12 * 23 / 24 = 11.5 at the last one.
    const auto flat = StateGallery::series(88, 6);
    const auto rising = StateGallery::series(88, 6, 12);
    EXPECT_DOUBLE_EQ(rising[23] - flat[23], 11.5);
    // The trend term is trend * i / count, so it adds nothing at the first point.
    EXPECT_DOUBLE_EQ(rising[0], flat[0]);
    const auto longer = StateGallery::series(80, 10, 18, 120);
    ASSERT_EQ(longer.size(), 120u);
    // The fourth argument sets the count, so the trend adds 18 * 119 / 120 = 17.85 at the last
    // point; a tolerance is used because both series are summed in floating point.
    EXPECT_NEAR(longer[119] - StateGallery::series(80, 10, 0, 120)[119], 18.0 * 119 / 120, 1e-9);
    // A count of zero yields an empty series rather than failing.
    EXPECT_TRUE(StateGallery::series(1, 1, 0, 0).empty());
}

TEST(StateGalleryStates, ThePanelStatesComeFirstInTheirOrder) {
    const auto& all = StateGallery::states();
    // The checks below index two positions, so ASSERT stops the test before reading past the end.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].group, "panel");
    EXPECT_EQ(all[0].state, "auto-resting");
    EXPECT_EQ(all[0].title, "Stay awake: Auto, nothing running");
    EXPECT_EQ(all[1].state, "working");
    EXPECT_EQ(all[1].description, "Two agents are working, so the Mac is held awake (the cup on "
                                  "the ring) and the header names them.");
    // find returns a pointer into the same vector, so identity is compared, and null for an
    // unknown id.
    EXPECT_EQ(StateGallery::find(all, "working"), &all[1]);
    EXPECT_EQ(StateGallery::find(all, "no-such-state"), nullptr);
    // Every entry must carry both an apply and a view callback, and its id must already be lower
    // case; the streamed id names any failing entry.
    for (const GalleryState& s : all) {
        EXPECT_TRUE(s.apply && s.view) << s.state.toStdString();
        EXPECT_EQ(s.state, s.state.toLower()) << s.state.toStdString();
    }
}

TEST_F(StateGalleryTest, TheDesktopBaselineHasNoBatteryAndNoLidSupport) {
    // false selects the desktop baseline: no battery, so the percent reads a full 100 on AC, and
    // the lid setup reads as not installed.
    StateGallery::base(model(), false);
    EXPECT_FALSE(model().battery().hasBattery());
    EXPECT_EQ(model().battery().percent(), 100);
    EXPECT_TRUE(model().battery().onAC());
    EXPECT_FALSE(model().battery().charging());
    EXPECT_FALSE(model().engine().lidSupportReady());
    EXPECT_EQ(model().engine().lidSetup(), AwakeEngine::LidSetup::notInstalled);
    EXPECT_EQ(ThisMac::nameOverride(), QStringLiteral("Mac Studio"));

    // Calling base again on the same model must overwrite every desktop value, including the
    // process-wide name override, with the laptop one.
    StateGallery::base(model(), true);
    EXPECT_TRUE(model().battery().hasBattery());
    EXPECT_EQ(model().battery().percent(), 82);
    EXPECT_TRUE(model().battery().charging());
    EXPECT_EQ(model().engine().lidSetup(), AwakeEngine::LidSetup::ready);
    EXPECT_EQ(ThisMac::nameOverride(), QStringLiteral("MacBook Pro"));
    // The widget pusher's live time is pinned to the rig's fixed clock rather than the current
    // time.
    EXPECT_EQ(model().cloud()->widgetPusher().liveAt(), GalleryRig::fixedNow());
    // calls gains one entry per platform request, so an empty log shows that neither baseline
    // reached a platform service.
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

// For every ordered pair (a, b), including a with itself, applying b and then a must reproduce a's
// first dump exactly, so each state must overwrite every field any other state sets; the run is
// quadratic in the number of states.
TEST_F(StateGalleryTest, EveryStateResetsWhatTheOthersSet) {
    const auto& all = StateGallery::states();
    for (const GalleryState& a : all) {
        a.apply(model());
        const FixtureDump first = FixtureDump::of(model());
        for (const GalleryState& b : all) {
            b.apply(model());
            a.apply(model());
            const FixtureDump again = FixtureDump::of(model());
            // differences names the fields that drifted, which the bare equality check would not
            // show.
            EXPECT_EQ(again, first) << a.state.toStdString() << " after " << b.state.toStdString()
                                    << ": " << again.differences(first).toStdString();
        }
    }
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

TEST_F(StateGalleryTest, WorkingHoldsForTheTwoAgents) {
    StateGallery::find(StateGallery::states(), "working")->apply(model());
    // Each match reads as agent, middle dot, project.
    EXPECT_EQ(model().watcher().matches(), QStringList({QStringLiteral("claude \u00B7 storefront"),
                                                        QStringLiteral("codex \u00B7 api")}));
    // The engine holds through the agent hold alone, yet takes no lid assertion.
    EXPECT_TRUE(model().engine().agentHold());
    EXPECT_TRUE(model().engine().isHolding());
    EXPECT_FALSE(model().engine().lidAssertionActive());
    EXPECT_EQ(model().load().cpuPercent(), 64);
    // The live reading of 64 and the history from series(55, 20) are set separately, so the newest
    // history point need not equal the reading.
    EXPECT_EQ(model().load().cpuHistory(), StateGallery::series(55, 20));
    // Holding while inert took no hold and ran nothing.
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

// Each fixture entry point stores its value and notifies, and asks nothing of the platform:
// no engine re-apply, no watch pass, no guardrail ping, no cloud push.
TEST_F(StateGalleryTest, FixtureEntryPointsStoreAndStayInside) {
    AppModel& m = model();
    // Start from the laptop baseline, since the guardrail case below needs a battery present.
    StateGallery::base(m, true);
    const QDateTime at = GalleryRig::fixedNow();
    // name labels failures, watch connects to the signal the setter must emit, set calls the entry
    // point, and holds checks the stored value afterwards.
    struct Case {
        const char* name;
        Watch watch;
        std::function<void()> set;
        std::function<bool()> holds;
    };
    // The cases run in order on one shared model, so later ones see earlier effects; the diagnosis
    // sentence case relies on the name stored by the case before it.
    const std::vector<Case> cases = {
        {"watcher matches", on(&m.watcher(), &AgentWatcher::matchesChanged),
         [&] { m.watcher().setMatches({"claude \u00B7 api"}); },
         [&] { return m.watcher().matches() == QStringList{"claude \u00B7 api"}; }},
        {"watcher sessionStart", on(&m.watcher(), &AgentWatcher::sessionStartChanged),
         [&] { m.watcher().setSessionStart(at); },
         [&] { return m.watcher().sessionStart() == at; }},
        {"watcher enabled", on(&m.watcher(), &AgentWatcher::enabledChanged),
         [&] { m.watcher().setEnabled(false); }, [&] { return !m.watcher().enabled(); }},
        {"engine manual hold with the lid mode", on(&m.engine(), &AwakeEngine::manualOnChanged),
         [&] {
             // Lid override and keep-screen-on are stored before the manual hold; the check then
             // requires holding with no lid assertion taken.
             m.engine().setLidOverride(true);
             m.engine().setKeepScreenOn(true);
             m.engine().setManualOn(true);
         },
         [&] { return m.engine().isHolding() && !m.engine().lidAssertionActive(); }},
        {"engine lidSetupFixture", on(&m.engine(), &AwakeEngine::lidSetupFixtureChanged),
         [&] { m.engine().setLidSetupFixture(AwakeEngine::LidSetup::broken); },
         [&] { return m.engine().lidSetup() == AwakeEngine::LidSetup::broken; }},
        {"engine lidSupportReady", on(&m.engine(), &AwakeEngine::lidSupportReadyChanged),
         [&] { m.engine().setLidSupportReady(false); },
         [&] { return !m.engine().lidSupportReady(); }},
        {"battery guardrail trips while holding",
         on(&m.engine(), &AwakeEngine::guardrailBlockedChanged),
         [&] {
             // With the agent hold on, a battery at 12 under a threshold of 20 must leave the
             // guardrail reporting blocked.
             m.engine().setAgentHold(true);
             m.battery().fixture(true, 12, false, false);
             m.battery().setThreshold(20);
         },
         [&] { return m.engine().guardrailBlocked(); }},
        {"jobs fixture", on(&m.jobs(), &JobRegistry::jobsChanged),
         [&] {
             // Jobs are counted by id, so the check passes only when exactly one entry carries
             // fixture:1.
             Job job;
             job.id = "fixture:1";
             job.title = "teaser.mov";
             job.startedAt = job.since = at;
             m.jobs().fixture({job});
         },
         [&] { return m.jobs().jobs().count("fixture:1") == 1; }},
        {"hooks", on(&m, &AppModel::hooksChanged),
         [&] {
             // Both agents are marked not installed; the check reads codex only.
             m.setHooks(
                 {{"claude", AgentHooks::NotInstalled{}}, {"codex", AgentHooks::NotInstalled{}}});
         },
         [&] { return std::holds_alternative<AgentHooks::NotInstalled>(m.hooks().of("codex")); }},
        {"launchAtLogin", on(&m, &AppModel::launchAtLoginChanged),
         [&] { m.storeLaunchAtLogin(false); }, [&] { return !m.launchAtLogin(); }},
        {"setup fixture", on(&m.setup(), &SetupChecks::loginItemChanged),
         [&] {
             // The watched signal is loginItemChanged, so this fixture must emit it even though it
             // also sets the notification status.
             m.setup().fixture(SetupChecks::NotificationStatus::denied,
                               SetupChecks::LoginItemStatus::requiresApproval);
         },
         [&] { return m.setup().loginItem() == SetupChecks::LoginItemStatus::requiresApproval; }},
        {"updater enabled", on(&m.updater(), &Updater::enabledChanged),
         [&] { m.updater().setEnabled(false); }, [&] { return !m.updater().enabled(); }},
        {"updater feedError", on(&m.updater(), &Updater::feedErrorChanged),
         [&] { m.updater().setFeedError(QStringLiteral("offline")); },
         [&] { return m.updater().feedError() == QStringLiteral("offline"); }},
        {"load cpuPercent", on(&m.load(), &LoadMonitor::cpuPercentChanged),
         [&] { m.load().setCpuPercent(96); }, [&] { return m.load().cpuPercent() == 96; }},
        {"load cpuHistory", on(&m.load(), &LoadMonitor::cpuHistoryChanged),
         [&] {
             m.load().setCpuHistory({1, 2});
         },
         [&] {
             // The check is exact vector equality, so any short history serves.
             return m.load().cpuHistory() == std::vector<double>{1, 2};
         }},
        {"memory usedGB", on(&m.memory(), &MemoryMonitor::usedGBChanged),
         [&] { m.memory().setUsedGB(44.1); }, [&] { return m.memory().usedGB() == 44.1; }},
        {"memory usedHistory", on(&m.memory(), &MemoryMonitor::usedHistoryChanged),
         [&] { m.memory().setUsedHistory({3}); },
         [&] { return m.memory().usedHistory() == std::vector<double>{3}; }},
        {"sensors cpuTemperature", on(&m.sensors(), &SensorMonitor::cpuTemperatureChanged),
         [&] { m.sensors().setCpuTemperature(std::nullopt); },
         [&] { return !m.sensors().cpuTemperature(); }},
        {"sensors temperatureHistory", on(&m.sensors(), &SensorMonitor::temperatureHistoryChanged),
         [&] { m.sensors().setTemperatureHistory({}); },
         [&] { return m.sensors().temperatureHistory().empty(); }},
        {"cloud state", on(m.cloud(), &CloudSync::stateChanged),
         [&] { m.cloud()->setState(CloudSync::State::error(QStringLiteral("offline"))); },
         [&] { return m.cloud()->state().kind == CloudSync::State::Kind::error; }},
        {"cloud accountStatus", on(m.cloud(), &CloudSync::accountStatusChanged),
         [&] { m.cloud()->setAccountStatus(CloudSync::AccountStatus::noAccount); },
         [&] { return m.cloud()->accountStatus() == CloudSync::AccountStatus::noAccount; }},
        {"cloud entitled", on(m.cloud(), &CloudSync::entitledChanged),
         [&] { m.cloud()->setEntitled(false); }, [&] { return !m.cloud()->entitled(); }},
        {"cloud phone", on(m.cloud(), &CloudSync::phoneChanged),
         [&] { m.cloud()->setPhone(CloudSync::PhoneLink::notSeen); },
         [&] { return m.cloud()->phone() == CloudSync::PhoneLink::notSeen; }},
        {"pusher live", on(&m.cloud()->widgetPusher(), &WidgetPusher::liveChanged),
         [&] { m.cloud()->widgetPusher().setLive(WidgetPusher::Unreachable{}, at.addSecs(-60)); },
         [&] { return m.cloud()->widgetPusher().liveAt() == at.addSecs(-60); }},
        {"diagnosis name", on(&m.diagnosis(), &DiagnosisEngine::activeNameChanged),
         [&] { m.diagnosis().setActiveName(QStringLiteral("ffmpeg")); },
         [&] {
             // Setting only the name must leave the sentence empty.
             return m.diagnosis().activeName() == QStringLiteral("ffmpeg") &&
                    !m.diagnosis().activeSentence();
         }},
        {"diagnosis sentence", on(&m.diagnosis(), &DiagnosisEngine::activeSentenceChanged),
         [&] { m.diagnosis().setActiveSentence(QStringLiteral("It runs hot.")); },
         [&] {
             // The sentence is added on top of the name kept from the previous case, so both must
             // be present.
             return m.diagnosis().activeName() == QStringLiteral("ffmpeg") &&
                    m.diagnosis().activeSentence() == QStringLiteral("It runs hot.");
         }},
    };
    for (const Case& c : cases) {
        int notified = 0;
        // The lambda captures this iteration's counter by reference, so the connection is dropped
        // right after set, before the counter goes out of scope.
        const QMetaObject::Connection connection = c.watch([&] { ++notified; });
        c.set();
        QObject::disconnect(connection);
        // More than one notification is accepted.
        EXPECT_GE(notified, 1) << c.name;
        EXPECT_TRUE(c.holds()) << c.name;
    }
    // The name override is process-wide rather than part of the model, so it is set and read
    // directly.
    ThisMac::setNameOverride(QStringLiteral("Lab Mac"));
    EXPECT_EQ(ThisMac::name(), QStringLiteral("Lab Mac"));
    // Timers the setters started (none should tick anything outward) get their chance to run.
    QCoreApplication::processEvents();
    // Events run, then pool work is awaited, then events run again, so anything pool threads post
    // back is delivered before the log is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
    // base sets the name override, so restoring the laptop baseline undoes Lab Mac before later
    // tests.
    StateGallery::base(m, true);
}

TEST_F(StateGalleryTest, TheTwoPanelSnapshotsGoThroughTheWireForm) {
    // An immediately invoked lambda lets the status be const; only apps differs from the default
    // fixture.
    const MachineStatus resting = [] {
        StateGallery::StatusFixture f;
        f.apps = StateGallery::calmApps();
        return StateGallery::fixtureStatus(f);
    }();
    // These are the default fixture's values: a laptop at rest with watching on, no agents, and a
    // battery at 82 on AC and charging.
    EXPECT_EQ(resting.host, "MacBook Pro");
    EXPECT_EQ(resting.state, "asleep-ok");
    EXPECT_FALSE(resting.holding);
    EXPECT_TRUE(resting.watchEnabled);
    EXPECT_TRUE(resting.agents.empty());
    EXPECT_EQ(resting.ram.used, 21.4);
    EXPECT_EQ(resting.ram.total, 48.0);
    EXPECT_EQ(resting.temp, 52.0);
    EXPECT_EQ(resting.thermal, 0);
    EXPECT_EQ(resting.diskFree, 412.0);
    EXPECT_EQ(resting.diskTotal, 994.0);
    EXPECT_EQ(resting.cpuHistory, StateGallery::series(18, 8));
    ASSERT_TRUE(resting.battery);
    EXPECT_EQ(resting.battery->percent, 82);
    EXPECT_TRUE(resting.battery->onAC && resting.battery->charging);
    // The default fixture has no fan and no machine ID, yet an agentkit block with canReap false
    // even though no servers or runners are set.
    EXPECT_FALSE(resting.fan);
    ASSERT_TRUE(resting.apps);
    EXPECT_EQ(resting.apps->size(), 3u);
    ASSERT_TRUE(resting.agentkit);
    EXPECT_FALSE(resting.agentkit->canReap);
    EXPECT_FALSE(resting.machineID);

    StateGallery::StatusFixture desktop;
    // Dropping the default battery and adding a fan turns the snapshot into a desktop one.
    desktop.battery.reset();
    desktop.fan = StateGallery::StatusFixture::Fan{5900, 0.92};
    const MachineStatus d = StateGallery::fixtureStatus(desktop);
    EXPECT_FALSE(d.battery);
    ASSERT_TRUE(d.fan);
    EXPECT_EQ(d.fan->rpm, 5900);
}

TEST(StateGallerySamples, RowsDecodeAsTheirRecords) {
    StateGallery::StatusFixture f;
    f.apps = StateGallery::miniApps();
    f.servers = StateGallery::strainedServers();
    f.runners = StateGallery::runners();
    const MachineStatus s = StateGallery::fixtureStatus(f);
    // With servers and runners set, agentkit carries both lists; ASSERT stops the test before they
    // are indexed.
    ASSERT_TRUE(s.apps && s.agentkit && s.agentkit->servers && s.agentkit->runners);
    EXPECT_EQ(s.apps->at(2).title, "OrbStack");
    // The third sample app has no icon, so that field comes out empty.
    EXPECT_FALSE(s.apps->at(2).icon);
    // The first strained server carries all three history keys, gbWas, gbWasMin and busyMin,
    // alongside gb.
    const auto& strained = s.agentkit->servers->at(0);
    EXPECT_EQ(strained.gb, 6.8);
    EXPECT_EQ(strained.gbWas, 1.2);
    EXPECT_EQ(strained.gbWasMin, 180);
    EXPECT_EQ(strained.busyMin, 35);
    EXPECT_EQ(s.agentkit->servers->at(1).kind, "Storybook");
    EXPECT_EQ(s.agentkit->servers->at(1).exposed, true);
    // The second runner is idle: no current job, but a last job whose result is Failed.
    const auto& idle = s.agentkit->runners->at(1);
    EXPECT_FALSE(idle.busy);
    EXPECT_FALSE(idle.job);
    ASSERT_TRUE(idle.lastJob);
    EXPECT_EQ(idle.lastJob->result, QStringLiteral("Failed"));
    EXPECT_EQ(s.agentkit->runners->at(0).detail, QStringLiteral("acme/storefront"));
    EXPECT_EQ(s.agentkit->runners->at(0).job->branch, QStringLiteral("feat/checkout"));

    // Every list decodes; the untouched rows carry none of the history keys.
    for (const QJsonArray* apps : {&StateGallery::calmApps(), &StateGallery::busyApps(),
                                   &StateGallery::hotApps(), &StateGallery::hotServerApps(),
                                   &StateGallery::afterStopApps(), &StateGallery::miniBusyApps()}) {
        // Each app list is paired with the mini servers and runners; every pairing must decode at
        // full length with all five servers.
        StateGallery::StatusFixture g;
        g.apps = *apps;
        g.servers = StateGallery::miniServers();
        g.runners = StateGallery::miniRunners();
        const MachineStatus t = StateGallery::fixtureStatus(g);
        EXPECT_EQ(t.apps->size(), size_t(apps->size()));
        EXPECT_EQ(t.agentkit->servers->size(), 5u);
        EXPECT_EQ(t.agentkit->runners->at(0).detail, QStringLiteral("mirel/shop"));
    }
    // These read the raw JSON arrays, not decoded records.
    EXPECT_EQ(StateGallery::hotApps().at(0)[QStringLiteral("cpu")].toInt(), 780);
    EXPECT_EQ(StateGallery::miniBusyApps().at(0)[QStringLiteral("cpu")].toInt(), 480);
    // The first server is a plain row with none of the history keys.
    const QJsonObject plain = StateGallery::servers().at(0).toObject();
    EXPECT_FALSE(plain.contains("gbWas") || plain.contains("gbWasMin") ||
                 plain.contains("busyMin"));
    // The third server is paused and reports zero CPU.
    const QJsonObject vite = StateGallery::servers().at(2).toObject();
    EXPECT_TRUE(vite["paused"].toBool());
    EXPECT_EQ(vite["cpu"].toInt(), 0);
}

TEST(StateGalleryQuote, EscapesLikeAJsonWriter) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"panel/auto-resting.png", "\"panel/auto-resting.png\""},
        {"line\nfeed\ttab", "\"line\\nfeed\\ttab\""},
        {QString(QChar(0x01)), "\"\\u0001\""},
        {QStringLiteral("\u201Cquoted\u201D \u00B7 it\u2019s"),
         QStringLiteral("\"\u201Cquoted\u201D \u00B7 it\u2019s\"")},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StateGallery::quote(c.in), c.out) << c.in.toStdString();
}

TEST(StateGalleryManifest, IsLaidOutLineByLine) {
    // An empty list still prints the opening bracket, an empty line and the closing bracket, each
    // followed by a newline.
    EXPECT_EQ(StateGallery::manifest({}), QByteArray("[\n\n]\n"));
    // The second entry has no light image, which the manifest writes as an empty string.
    const std::vector<StateGallery::ManifestEntry> entries = {
        {"panel", "auto-resting", "Say \"hi\"", "a/b \u00B7 c", QStringLiteral("panel/a.png"),
         QStringLiteral("panel/a-dark.png")},
        {"window", "now", "Now", "d", std::nullopt, QStringLiteral("window/now-dark.png")},
    };
    // One entry per line, indented two spaces, with keys in the fixed order group, state, title,
    // description, light, dark, and a comma after each entry but the last; it is built as a
    // QString and encoded to UTF-8 so the middle dot matches the manifest's bytes.
    const QByteArray expected =
        QStringLiteral("[\n"
                       "  {\"group\": \"panel\", \"state\": \"auto-resting\", \"title\": \"Say "
                       "\\\"hi\\\"\", \"description\": \"a/b \u00B7 c\", \"light\": "
                       "\"panel/a.png\", \"dark\": \"panel/a-dark.png\"},\n"
                       "  {\"group\": \"window\", \"state\": \"now\", \"title\": \"Now\", "
                       "\"description\": \"d\", \"light\": \"\", \"dark\": "
                       "\"window/now-dark.png\"}\n"
                       "]\n")
            .toUtf8();
    EXPECT_EQ(StateGallery::manifest(entries), expected);
}
