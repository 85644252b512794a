// The gallery's setup-problem, onboarding and settings states: their order, what each one puts
// the model into, and the views they are drawn with (the program's own views, on the gallery's
// inert model).

#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "gallery/GalleryCard.h"
#include "GalleryRig.h"
#include "ui/onboarding/model/OnboardingAwakeMode.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsView.h"

#include <gtest/gtest.h>

namespace {

using Kind = SetupIssue::Kind;
using Onboarding::Step;

// Keeps the list's order, so comparing the result checks both the membership and the sequence of
// states.
QStringList ids(const std::vector<GalleryState>& list) {
    QStringList out;
    for (const GalleryState& s : list)
        out << s.state;
    return out;
}

// Looks up any group's list; a missing id throws instead of returning null.
const GalleryState& state(const std::vector<GalleryState>& list, const QString& id) {
    const GalleryState* s = StateGallery::find(list, id);
    if (!s) throw std::runtime_error("no state " + id.toStdString());
    return *s;
}

// Reduces issues to their kinds, so comparisons ignore other fields such as `urgent`.
std::vector<Kind> kinds(const std::vector<SetupIssue>& issues) {
    std::vector<Kind> out;
    for (const SetupIssue& i : issues)
        out.push_back(i.kind);
    return out;
}

// Joins the raw names only for failure messages.
std::string names(const std::vector<Kind>& list) {
    QStringList out;
    for (Kind k : list)
        out << SetupIssue::rawValue(k);
    return out.join(", ").toStdString();
}

// The gallery's own model with the program's views registered, as a rendering run has them.
class SetupStatesTest : public ::testing::Test {
protected:
    // The registry is global, so the destructor empties all four kinds that this constructor
    // filled.
    SetupStatesTest() { StateGallery::registerStandardViews(); }
    ~SetupStatesTest() override {
        for (const char* kind :
             {StateGallery::ViewKind::panel, StateGallery::ViewKind::window,
              StateGallery::ViewKind::settings, StateGallery::ViewKind::onboarding})
            StateGallery::registerView(QString::fromLatin1(kind), {});
    }
    GalleryRig rig;
    AppModel& model() { return *rig.model; }
    // Asks the model's setup checks with `true`; the permission test below shows `false` giving
    // the same kinds.
    std::vector<Kind> issues() { return kinds(model().setup().issues(model(), true)); }
};

} // namespace

TEST(StateGallerySetupStates, FollowThePanelStatesInTheirOrder) {
    EXPECT_EQ(
        ids(StateGallery::permissionStates()),
        QStringList({"notifications-denied", "icloud-signed-out", "icloud-restricted",
                     "icloud-needs-attention", "icloud-unreachable", "unsigned-build",
                     "launch-at-login-off", "login-item-needs-approval", "lid-broken",
                     "lid-missing", "battery-guardrail", "update-feed-unreachable", "several"}));
    EXPECT_EQ(ids(StateGallery::onboardingStates()),
              QStringList({"welcome", "stay-awake", "stay-awake-always", "lid", "lid-ready",
                           "lid-broken", "iphone-waiting", "iphone-connected", "iphone-no-icloud",
                           "done", "done-all-set", "desktop-stay-awake"}));
    EXPECT_EQ(ids(StateGallery::settingsStates()),
              QStringList({"all-clear", "with-issues", "widget-connecting", "widget-unreachable",
                           "widget-refused"}));
    // The window group has one state per panel tab, in the panel's tab order.
    EXPECT_EQ(ids(StateGallery::windowStates()), QStringList({"now", "apps", "developer", "mac"}));

    // The whole list ends with these groups, in this order, each state of its own group.
    const auto& all = StateGallery::states();
    const std::vector<std::pair<QString, const std::vector<GalleryState>*>> groups = {
        {"permissions", &StateGallery::permissionStates()},
        {"onboarding", &StateGallery::onboardingStates()},
        {"settings", &StateGallery::settingsStates()},
        {"window", &StateGallery::windowStates()},
    };
    // 13 + 12 + 5 + 4 = 34.
    size_t tail = 0;
    for (const auto& [group, list] : groups)
        tail += list->size();
    ASSERT_EQ(tail, 34u);
    // The whole catalogue: 27 panel states before these, 61 in all, the last "window"/"mac".
    ASSERT_EQ(all.size(), 61u);
    EXPECT_EQ(all.front().state, "auto-resting");
    EXPECT_EQ(all.back().group, "window");
    EXPECT_EQ(all.back().state, "mac");
    // 61 - 34 = 27, the first index after the panel states; index 26 must still be a panel state.
    size_t at = all.size() - tail;
    EXPECT_EQ(all[at - 1].group, "panel");
    // Walks the tail group by group, so both the group order and the order within each group must
    // match.
    for (const auto& [group, list] : groups)
        for (const GalleryState& s : *list) {
            EXPECT_EQ(all[at].group, group);
            EXPECT_EQ(all[at].state, s.state);
            EXPECT_EQ(all[at].title, s.title);
            ++at;
        }
    EXPECT_EQ(all.back().group, "window");
    EXPECT_EQ(all.back().state, "mac");

    // The titles carry the middle dot and the ellipsis as typed.
    EXPECT_EQ(state(StateGallery::onboardingStates(), "lid-ready").title,
              QStringLiteral("3 \u00B7 Lid-closed mode set up"));
    EXPECT_EQ(state(StateGallery::settingsStates(), "all-clear").description,
              QStringLiteral("Settings with every check passing, a phone connected, and Show "
                             "Again\u2026 for the welcome."));
}

TEST_F(SetupStatesTest, EachPermissionStateRaisesExactlyItsIssue) {
    // Exact lists in order, so an extra issue, a missing one or a reordering fails.
    const std::vector<std::pair<QString, std::vector<Kind>>> expected = {
        {"notifications-denied", {Kind::notifications}},
        {"icloud-signed-out", {Kind::iCloudSignedOut}},
        {"icloud-restricted", {Kind::iCloudRestricted}},
        {"icloud-needs-attention", {Kind::iCloudNeedsAttention}},
        {"icloud-unreachable", {Kind::iCloudUnreachable}},
        {"unsigned-build", {Kind::unsignedBuild}},
        {"launch-at-login-off", {Kind::launchAtLogin}},
        {"login-item-needs-approval", {Kind::loginItemApproval}},
        {"lid-broken", {Kind::lidBroken}},
        {"lid-missing", {Kind::lidNotInstalled}},
        {"battery-guardrail", {Kind::guardrail}},
        {"update-feed-unreachable", {Kind::updateFeed}},
        // Applied right after the feed state: the baseline cleared its feed error.
        {"several", {Kind::notifications, Kind::iCloudSignedOut, Kind::launchAtLogin}},
    };
    const auto& list = StateGallery::permissionStates();
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].state, expected[i].first);
        // Each state is applied over the previous one, so it must clear the issue that state
        // raised.
        list[i].apply(model());
        EXPECT_EQ(issues(), expected[i].second)
            << list[i].state.toStdString() << ": " << names(issues());
        // Nothing is hidden: the fixture forgets dismissals.
        EXPECT_EQ(kinds(model().setup().issues(model(), false)), expected[i].second);
    }
    // Applying the permission states must not reach the platform.
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

TEST_F(SetupStatesTest, PermissionStatesSetWhatTheirProblemNeeds) {
    const auto& list = StateGallery::permissionStates();
    // An unsigned build has no account status and no entitlement.
    state(list, "unsigned-build").apply(model());
    EXPECT_FALSE(model().cloud()->accountStatus());
    EXPECT_FALSE(model().cloud()->entitled());

    state(list, "lid-broken").apply(model());
    EXPECT_EQ(model().engine().lidSetup(), AwakeEngine::LidSetup::broken);
    // This state also turns the lid override on, unlike the onboarding state of the same name.
    EXPECT_TRUE(model().engine().lidOverride());
    EXPECT_FALSE(model().engine().lidSupportReady());
    // `at(0)` throws if no issue is raised; the only issue here must be urgent.
    EXPECT_TRUE(model().setup().issues(model(), true).at(0).urgent);

    state(list, "battery-guardrail").apply(model());
    EXPECT_EQ(model().battery().percent(), 17);
    EXPECT_FALSE(model().battery().onAC());
    // 17% off AC is below the threshold, so the agent hold stays requested while nothing is held.
    EXPECT_LT(model().battery().percent(), model().battery().threshold());
    EXPECT_TRUE(model().engine().agentHold());
    EXPECT_FALSE(model().engine().isHolding());

    state(list, "icloud-unreachable").apply(model());
    // The error label names the cloud store's file path and why it cannot be opened.
    EXPECT_EQ(model().cloud()->state().label(),
              "error: cannot open the cloud store /home/mirel/.local/share/Tolvenor/"
              "iCloud.app.tolvenor.sqlite: it is not a regular file");
    EXPECT_EQ(model().cloud()->phone(), CloudSync::PhoneLink::notSeen);
}

// Every permission state is drawn as the panel on its Now tab over the same calm snapshot,
// which goes through the snapshot's wire form.
TEST_F(SetupStatesTest, PermissionStatesShowThePanelOverOneIdleSnapshot) {
    // Both vectors are filled by the builder in call order; the fixture's destructor removes the
    // builder before they go out of scope.
    std::vector<MachineStatus> shown;
    std::vector<PanelTab> tabs;
    StateGallery::registerView(QString::fromLatin1(StateGallery::ViewKind::panel),
                               [&](const StateGallery::ViewRequest& r) {
                                   shown.push_back(*r.status);
                                   tabs.push_back(*r.tab);
                                   return std::make_unique<QWidget>();
                               });
    for (const GalleryState& s : StateGallery::permissionStates()) {
        EXPECT_EQ(s.group, "permissions");
        s.apply(model());
        EXPECT_TRUE(s.view(model())) << s.state.toStdString();
    }
    // One view per permission state, all 13.
    ASSERT_EQ(shown.size(), 13u);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Every snapshot equals the first, so no problem state changes the machine's picture.
        EXPECT_EQ(shown[i], shown[0]);
        EXPECT_EQ(tabs[i], PanelTab::now);
    }
    const MachineStatus& s = shown[0];
    EXPECT_EQ(s.host, "MacBook Pro");
    EXPECT_EQ(s.state, "asleep-ok");
    EXPECT_FALSE(s.holding);
    EXPECT_FALSE(s.manual);
    EXPECT_TRUE(s.agents.empty());
    EXPECT_EQ(s.ram.used, 21.4);
    EXPECT_EQ(s.ram.pressure, 1);
    EXPECT_EQ(s.cpu, 18.0);
    // The same derivation as in the panel rows, with a CPU value of 18.
    EXPECT_EQ(s.cpuHistory, StateGallery::series(18, 8));
    EXPECT_EQ(s.swapUsed, 0.0);
    ASSERT_TRUE(s.apps);
    EXPECT_EQ(s.apps->size(), 3u);
    EXPECT_EQ(s.apps->at(0).title, "Claude Code");
    ASSERT_TRUE(s.agentkit && s.agentkit->servers && s.agentkit->runners);
    EXPECT_TRUE(s.agentkit->servers->empty());
    EXPECT_TRUE(s.agentkit->runners->empty());
    ASSERT_TRUE(s.battery);
    EXPECT_EQ(s.battery->percent, 82);
    EXPECT_FALSE(s.fan);
}

// Each onboarding state is drawn by the real onboarding view at its step; the view decides its
// dots and buttons from the model the state left.
TEST_F(SetupStatesTest, EachOnboardingStateHasItsStepsAndButtons) {
    // The button lists shared by several steps.
    const QStringList backContinue{"Back", "Continue"};
    const QStringList lidOffer{"Back", "Not Now", QStringLiteral("Set Up\u2026")};
    const QStringList skip{"Back", "Skip for Now"};
    const struct {
        const char* id;
        Step step;
        int dots;
        int wideDot;
        QStringList buttons;
    } cases[] = {
        {"welcome", Step::welcome, 5, 0, {"Get Started"}},
        {"stay-awake", Step::stayAwake, 5, 1, backContinue},
        {"stay-awake-always", Step::stayAwake, 5, 1, backContinue},
        {"lid", Step::lid, 5, 2, lidOffer},
        {"lid-ready", Step::lid, 5, 2, backContinue},
        {"lid-broken", Step::lid, 5, 2, lidOffer},
        {"iphone-waiting", Step::iPhone, 5, 3, skip},
        {"iphone-connected", Step::iPhone, 5, 3, backContinue},
        {"iphone-no-icloud", Step::iPhone, 5, 3, skip},
        {"done", Step::done, 5, 4, {"Done"}},
        {"done-all-set", Step::done, 5, 4, {"Done"}},
        {"desktop-stay-awake", Step::stayAwake, 4, 1, backContinue},
    };
    const auto& list = StateGallery::onboardingStates();
    // One case per onboarding state, in catalogue order.
    ASSERT_EQ(list.size(), std::size(cases));
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& c = cases[i];
        const GalleryState& s = list[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(s.state, c.id);
        EXPECT_EQ(s.group, "onboarding");
        s.apply(model());
        const std::unique_ptr<QWidget> card = s.view(model());
        auto* framed = dynamic_cast<GalleryCard*>(card.get());
        ASSERT_TRUE(framed);
        // Onboarding cards are drawn without a background.
        EXPECT_FALSE(framed->hasBackground());
        auto* view = qobject_cast<OnboardingView*>(framed->content());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->step(), c.step);
        // Five dots in every case except the desktop state, which has four.
        EXPECT_EQ(view->flow().dotCount, c.dots);
        // The wide dot runs from 0 at welcome to 4 at done, and is 1 for the desktop state as
        // well.
        EXPECT_EQ(view->flow().wideDot, c.wideDot);
        QStringList titles;
        for (const auto& b : view->flow().buttons)
            titles << b.title;
        EXPECT_EQ(titles, c.buttons);
        // Only the desktop state is built without a battery.
        EXPECT_EQ(model().battery().hasBattery(), QString(c.id) != "desktop-stay-awake");
    }
    // Building the real onboarding views must not reach the platform either.
    EXPECT_TRUE(rig.platform.calls.isEmpty()) << rig.platform.calls.join(", ").toStdString();
}

TEST_F(SetupStatesTest, OnboardingStatesStartFromAMachineWaitingForItsPhone) {
    const auto& list = StateGallery::onboardingStates();
    // "done" is the common steps alone.
    state(list, "done").apply(model());
    EXPECT_EQ(model().engine().lidSetup(), AwakeEngine::LidSetup::notInstalled);
    EXPECT_FALSE(model().engine().lidSupportReady());
    EXPECT_EQ(model().cloud()->phone(), CloudSync::PhoneLink::notSeen);
    EXPECT_TRUE(model().cloud()->state().isSyncing());
    EXPECT_TRUE(std::holds_alternative<AgentHooks::NotInstalled>(model().hooks().of("claude")));
    EXPECT_TRUE(std::holds_alternative<AgentHooks::NotInstalled>(model().hooks().of("codex")));
    EXPECT_EQ(Onboarding::awakeMode(model()), Onboarding::AwakeMode::automatic);

    // The "always" mode is set without any deadline.
    state(list, "stay-awake-always").apply(model());
    EXPECT_EQ(Onboarding::awakeMode(model()), Onboarding::AwakeMode::always);
    EXPECT_FALSE(model().engine().deadline());

    // The onboarding's broken rule is only marked broken; the setup problem's also wants the
    // lid-closed mode.
    state(list, "lid-broken").apply(model());
    EXPECT_EQ(model().engine().lidSetup(), AwakeEngine::LidSetup::broken);
    EXPECT_FALSE(model().engine().lidOverride());

    // Everything done: the lid setup is ready and the phone is connected.
    state(list, "done-all-set").apply(model());
    EXPECT_EQ(model().engine().lidSetup(), AwakeEngine::LidSetup::ready);
    EXPECT_TRUE(model().engine().lidSupportReady());
    EXPECT_EQ(model().cloud()->phone(), CloudSync::PhoneLink::connected);

    // Applied right after "done-all-set": the phone's status becomes unknown and only the
    // signed-out issue shows.
    state(list, "iphone-no-icloud").apply(model());
    EXPECT_EQ(model().cloud()->accountStatus(), CloudSync::AccountStatus::noAccount);
    EXPECT_EQ(model().cloud()->phone(), CloudSync::PhoneLink::unknown);
    EXPECT_EQ(issues(), std::vector<Kind>{Kind::iCloudSignedOut});
}

// The settings window is drawn at each state's own height; the widget states differ from the
// calm one in the pusher's health and the time of its last answer, and in the phone: none can
// link to this computer's file store, so no widget state shows one linked, and its iPhone
// section agrees with itself from its first line to its caption. With no phone, as in the state
// with issues, nothing has been pushed, so the relay has not answered.
TEST_F(SetupStatesTest, SettingsStatesHaveTheirHeightsAndFixtures) {
    using Phone = CloudSync::PhoneLink;
    // `live` is the index of the pusher's live-state alternative; `answered` says whether the last
    // answer time is set.
    const struct {
        const char* id;
        int height;
        size_t live;
        bool answered;
        Phone phone;
        std::vector<Kind> issues;
    } cases[] = {
        {"all-clear", 1120, 3, true, Phone::connected, {}},
        {"with-issues",
         1290,
         2,
         false,
         Phone::notSeen,
         {Kind::notifications, Kind::launchAtLogin, Kind::updateFeed}},
        {"widget-connecting", 1180, 2, false, Phone::notSeen, {}},
        {"widget-unreachable", 1200, 4, true, Phone::notSeen, {}},
        {"widget-refused", 1200, 0, true, Phone::notSeen, {}},
    };
    const auto& list = StateGallery::settingsStates();
    ASSERT_EQ(list.size(), std::size(cases));
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(list[i].state, c.id);
        EXPECT_EQ(list[i].group, "settings");
        list[i].apply(model());
        const std::unique_ptr<QWidget> card = list[i].view(model());
        auto* framed = dynamic_cast<GalleryCard*>(card.get());
        ASSERT_TRUE(framed);
        auto* view = qobject_cast<SettingsView*>(framed->content());
        ASSERT_TRUE(view);
        // Fixed width with each state's own height.
        EXPECT_EQ(view->size(), QSize(SettingsView::width, c.height));
        const WidgetPusher& pusher = model().cloud()->widgetPusher();
        // The widget-refused case expects index 0, so `Refused` must be the variant's first
        // alternative.
        EXPECT_EQ(pusher.live().index(), c.live);
        // When set, the answer time equals the rig's fixed clock exactly.
        EXPECT_EQ(pusher.liveAt(),
                  c.answered ? std::optional(GalleryRig::fixedNow()) : std::optional<QDateTime>());
        EXPECT_EQ(issues(), c.issues) << names(issues());
        EXPECT_EQ(model().cloud()->phone(), c.phone);
        // Every state without a linked phone must show the same no-link wording in all three
        // places.
        if (c.phone != Phone::connected) {
            const SettingsModel& shown = view->viewModel();
            EXPECT_EQ(shown.cloudText, "No iPhone can link yet");
            EXPECT_TRUE(shown.pairingText.endsWith("so no phone can link yet."))
                << shown.pairingText.toStdString();
            ASSERT_TRUE(shown.widgetLiveRow);
            EXPECT_EQ(shown.widgetLiveRow->title, "Widget live updates: off until an iPhone links");
        }
    }
    // The last state is "widget-refused"; `std::get` throws if the live state holds any other
    // alternative.
    list.back().apply(model());
    EXPECT_EQ(std::get<WidgetPusher::Refused>(model().cloud()->widgetPusher().live()).status, 403);
    // Applied after the refused state to check the feed error, the phone and the launch setting
    // that it sets.
    state(list, "with-issues").apply(model());
    EXPECT_EQ(model().updater().feedError(), QStringLiteral("The request timed out."));
    EXPECT_EQ(model().cloud()->phone(), CloudSync::PhoneLink::notSeen);
    EXPECT_FALSE(model().launchAtLogin());
}
