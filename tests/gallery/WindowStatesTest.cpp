// The gallery's main-window states: one busy moment on every page, setup problems on the Mac
// page only, the window's sample lists and snapshot, and pictures of the framed window.

#include "app/SetupChecks.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "gallery/GalleryCard.h"
#include "GalleryRig.h"
#include "jobs/JobRegistry.h"
#include "machine/LoadMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "ui/window/MainWindow.h"

#include <gtest/gtest.h>
#include <QImage>

namespace {

class WindowStatesTest : public ::testing::Test {
protected:
    WindowStatesTest() { StateGallery::registerStandardViews(); }
    // Each of the four view kinds is registered empty again. A view that one test registers, such
    // as the recording view below, then does not outlast that test.
    ~WindowStatesTest() override {
        for (const char* kind :
             {StateGallery::ViewKind::panel, StateGallery::ViewKind::window,
              StateGallery::ViewKind::settings, StateGallery::ViewKind::onboarding})
            StateGallery::registerView(QString::fromLatin1(kind), {});
    }
    // Each test gets its own rig and model, so the states applied in one test do not carry into
    // another.
    GalleryRig rig;
    AppModel& model() { return *rig.model; }
};

} // namespace

TEST_F(WindowStatesTest, EveryPageShowsTheBusyMomentAndOnlyTheMacPageSetupProblems) {
    const auto& list = StateGallery::windowStates();
    const PanelTab tabs[] = {PanelTab::now, PanelTab::apps, PanelTab::developer, PanelTab::mac};
    ASSERT_EQ(list.size(), 4u);
    std::vector<PanelTab> shown;
    std::vector<MachineStatus> snapshots;
    // The window view is replaced by one that records the tab and status it is asked for, so that
    // `shown[i]` can be checked against `tabs[i]`.
    StateGallery::registerView(QString::fromLatin1(StateGallery::ViewKind::window),
                               [&](const StateGallery::ViewRequest& r) {
                                   shown.push_back(*r.tab);
                                   snapshots.push_back(*r.status);
                                   return std::make_unique<QWidget>();
                               });
    for (size_t i = 0; i < list.size(); ++i) {
        const GalleryState& s = list[i];
        SCOPED_TRACE(s.state.toStdString());
        EXPECT_EQ(s.group, "window");
        s.apply(model());
        EXPECT_TRUE(s.view(model()));
        const bool mac = tabs[i] == PanelTab::mac;
        // Only the mac page shows a setup problem: launch at login turned off and its login item
        // not registered. Every other page keeps launch at login on and has no issues.
        const auto issues = model().setup().issues(model(), true);
        ASSERT_EQ(issues.size(), mac ? 1u : 0u);
        if (mac) {
            EXPECT_EQ(issues[0].kind, SetupIssue::Kind::launchAtLogin);
            EXPECT_EQ(model().setup().loginItem(), SetupChecks::LoginItemStatus::notRegistered);
        }
        EXPECT_EQ(model().launchAtLogin(), !mac);
        // Each match names an agent and a project joined by a middle dot (U+00B7).
        EXPECT_EQ(model().watcher().matches(),
                  QStringList({QStringLiteral("claude \u00B7 storefront"),
                               QStringLiteral("codex \u00B7 api")}));
        EXPECT_TRUE(model().engine().isHolding());
        EXPECT_TRUE(model().engine().lidSupportReady());
        EXPECT_EQ(model().jobs().jobs().size(), 3u);
    }
    // The pages are asked for in the order now, apps, developer, mac.
    EXPECT_EQ(shown, std::vector<PanelTab>(std::begin(tabs), std::end(tabs)));
    // Every page is built from the same status snapshot.
    for (const MachineStatus& s : snapshots)
        EXPECT_EQ(s, snapshots[0]);
    // No page may reach the platform; on failure the calls are printed.
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

TEST_F(WindowStatesTest, HistoriesAreFullLengthAndJobsCountFromTheMomentApplied) {
    StateGallery::applyWorking(model(), false);
    const auto& cpu = model().load().cpuHistory();
    const auto& memory = model().memory().usedHistory();
    const auto& temperature = model().sensors().temperatureHistory();
    // Each history holds 120 samples. Their last values lie near, but not on, the current readings
    // checked below (69.89 against 64 for the CPU).
    ASSERT_EQ(cpu.size(), 120u);
    ASSERT_EQ(memory.size(), 120u);
    ASSERT_EQ(temperature.size(), 120u);
    EXPECT_DOUBLE_EQ(cpu.front(), 61.0);
    EXPECT_DOUBLE_EQ(memory.front(), 28.5);
    EXPECT_DOUBLE_EQ(temperature.front(), 66.0);
    EXPECT_NEAR(cpu.back(), 69.89, 0.01);
    EXPECT_NEAR(memory.back(), 32.12, 0.01);
    EXPECT_NEAR(temperature.back(), 73.01, 0.01);
    EXPECT_EQ(model().load().cpuPercent(), 64);
    EXPECT_EQ(model().memory().usedGB(), 31.2);
    EXPECT_EQ(model().sensors().cpuTemperature(), 71.0);

    // Job times count back from the rig's fixed moment. Claude started 2280 s (38 min) before it
    // and has waited since 120 s before it. The encode ran from 1260 s to 360 s before it, so 900
    // s.
    const QDateTime at = GalleryRig::fixedNow();
    const auto& jobs = model().jobs().jobs();
    ASSERT_EQ(jobs.count("claude:1") + jobs.count("codex:1") + jobs.count("ame:1"), 3u);
    const Job& claude = jobs.at("claude:1");
    EXPECT_EQ(claude.state, Job::State(Job::NeedsYou{Job::Reason::permission}));
    EXPECT_EQ(claude.startedAt, at.addSecs(-2280));
    EXPECT_EQ(claude.since, at.addSecs(-120));
    EXPECT_EQ(claude.note, QStringLiteral("Wants to use Bash"));
    EXPECT_FALSE(claude.endedAt);
    const Job& codex = jobs.at("codex:1");
    EXPECT_EQ(codex.state, Job::State(Job::Running{}));
    // `since` equal to `startedAt` means codex has been running since it started.
    EXPECT_EQ(codex.since, codex.startedAt);
    EXPECT_FALSE(codex.endedAt);
    const Job& encode = jobs.at("ame:1");
    EXPECT_EQ(encode.kind, Job::Kind::export_);
    EXPECT_EQ(encode.state, Job::State(Job::Done{}));
    EXPECT_EQ(encode.startedAt, at.addSecs(-1260));
    EXPECT_EQ(encode.endedAt, at.addSecs(-360));
    EXPECT_EQ(encode.output, QStringLiteral("/Users/mirel/Movies/launch-film_1.mp4"));
    for (const Job* job : {&claude, &codex, &encode}) {
        EXPECT_EQ(job->priority, 3);
        EXPECT_EQ(job->detector, "fixture");
        // For example, the key for "claude:1" is "fixture:claude:1".
        EXPECT_EQ(job->dedupeKey, "fixture:" + job->id);
        EXPECT_TRUE(job->machine.isEmpty() && job->facts.empty() && !job->pid && !job->offer);
    }
}

TEST(StateGalleryWindowStatus, DecodesWithTheWindowsListsAndTheAwakeWord) {
    const MachineStatus s = StateGallery::windowStatus();
    EXPECT_EQ(s.host, "MacBook Pro");
    EXPECT_EQ(s.state, "awake");
    EXPECT_TRUE(s.holding);
    EXPECT_FALSE(s.manual);
    EXPECT_EQ(s.agents.size(), 2u);
    EXPECT_EQ(s.ram.used, 31.2);
    EXPECT_EQ(s.ram.pressure, 2);
    EXPECT_EQ(s.temp, 71.0);
    EXPECT_EQ(s.cpu, 64.0);
    // The status's CPU history must equal the series built from 64 and 8.
    EXPECT_EQ(s.cpuHistory, StateGallery::series(64, 8));
    EXPECT_EQ(s.swapUsed, 1.2);
    ASSERT_TRUE(s.fan);
    EXPECT_EQ(s.fan->rpm, 2400);
    EXPECT_EQ(s.fan->load, 0.3);
    ASSERT_TRUE(s.battery);
    EXPECT_EQ(s.battery->percent, 82);

    ASSERT_TRUE(s.apps);
    // Fifteen apps, two of them from the system; the order puts Docker at index 10 and the
    // system-settings icon last.
    ASSERT_EQ(s.apps->size(), 15u);
    int system = 0;
    for (const AppInfo& app : *s.apps)
        system += app.origin == QStringLiteral("system");
    EXPECT_EQ(system, 2);
    EXPECT_EQ(s.apps->at(0).title, "Claude Code"); // the busy apps lead
    const AppInfo& docker = s.apps->at(10);
    EXPECT_EQ(docker.title, "Docker");
    EXPECT_EQ(docker.cli, true);
    EXPECT_FALSE(docker.place);
    EXPECT_EQ(s.apps->at(14).icon, QStringLiteral("com.apple.systempreferences"));

    ASSERT_TRUE(s.agentkit && s.agentkit->servers && s.agentkit->runners);
    const auto& servers = *s.agentkit->servers;
    // Five dev servers, three of them on "storefront". The third is paused, the second is exposed,
    // the fourth has no branch, and the fifth is a Bun server on a named branch.
    ASSERT_EQ(servers.size(), 5u);
    int storefront = 0;
    for (const DevServerInfo& server : servers)
        storefront += server.project == QStringLiteral("storefront");
    EXPECT_EQ(storefront, 3);
    EXPECT_EQ(servers[2].paused, true);
    EXPECT_EQ(servers[1].exposed, true);
    EXPECT_FALSE(servers[3].branch);
    EXPECT_EQ(servers[4].kind, "Bun");
    EXPECT_EQ(servers[4].branch, QStringLiteral("fix/rate-limit"));
    EXPECT_EQ(s.agentkit->runners->size(), 2u);
}

// The framed main window is 916 x 636 points at any page: 1832 x 1272 pixels.
TEST_F(WindowStatesTest, PicturesAreTheFramedWindowAtTwiceItsSize) {
    for (const GalleryState& s : StateGallery::windowStates()) {
        SCOPED_TRACE(s.state.toStdString());
        s.apply(model());
        std::unique_ptr<QWidget> card = s.view(model());
        ASSERT_TRUE(card);
        auto* framed = dynamic_cast<GalleryCard*>(card.get());
        ASSERT_TRUE(framed && qobject_cast<MainWindow*>(framed->content()));
        // Only the mac state is drawn dark.
        const bool dark = s.state == "mac";
        // `png` gives no data when the picture cannot be made; the bytes are decoded back to check
        // the size in pixels.
        const auto data = StateGallery::png(card.get(), dark);
        ASSERT_TRUE(data);
        const QImage picture = QImage::fromData(*data, "PNG");
        EXPECT_EQ(picture.size(), QSize(1832, 1272));
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0); // the transparent margin
    }
}
