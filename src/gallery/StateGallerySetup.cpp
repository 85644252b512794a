// The setup problems as the panel shows them, the onboarding's steps and their variants, and
// the settings window: each state starts from the baseline and changes only what it is about.

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "gallery/StateGallery.h"
#include "jobs/AgentHooks.h"

#include <QWidget>

namespace StateGallery {

namespace {

using Notifications = SetupChecks::NotificationStatus;
using LoginItem = SetupChecks::LoginItemStatus;
using Account = CloudSync::AccountStatus;
using Phone = CloudSync::PhoneLink;

// Every hold and veto off, no lid-closed mode; lid support as given.
void engineReset(AwakeEngine& engine, bool lidSupportReady = false) {
    // Every setter is called, so no flag left by an earlier fixture survives into the next state.
    // With the default argument, lid support ends up false.
    engine.setManualOn(false);
    engine.setDeadline(std::nullopt);
    engine.setAgentHold(false);
    engine.setGuardrailBlocked(false);
    engine.setThermalBlocked(false);
    engine.setLidSupportReady(lidSupportReady);
    engine.setLidOverride(false);
}

// Sets all four cloud facets together, so each fixture states the whole cloud picture rather than
// inheriting parts of it. model.cloud() is dereferenced directly, so it must not be null here.
void cloudLink(AppModel& model, const CloudSync::State& state, std::optional<Account> account,
               bool entitled, Phone phone) {
    CloudSync& cloud = *model.cloud();
    cloud.setState(state);
    cloud.setAccountStatus(account);
    cloud.setEntitled(entitled);
    cloud.setPhone(phone);
}

void signedOut(AppModel& model, Account account) {
    // Only the account status varies between callers: the state is always disabled with the same
    // reason, the build is entitled, and the phone is unknown.
    cloudLink(model, CloudSync::State::disabled(QStringLiteral("iCloud not signed in on this Mac")),
              account, true, Phone::unknown);
}

// What the cloud store says of a folder where its file belongs, on the sample machine.
QString sampleStoreRefusal() {
    // A fixed sample message, passed into the error state of the "icloud-unreachable" issue.
    return QStringLiteral("cannot open the cloud store /home/mirel/.local/share/Tolvenor/"
                          "iCloud.app.tolvenor.sqlite: it is not a regular file");
}

// The lid setup in the given state with the engine reset after it.
void lidSetup(AppModel& model, AwakeEngine::LidSetup setup, bool lidSupportReady = false) {
    // The fixture is set first and the engine reset after it. The reset clears the lid override,
    // so callers that want the override on set it after this call, as the lid-broken and
    // lid-missing issues do.
    model.engine().setLidSetupFixture(setup);
    engineReset(model.engine(), lidSupportReady);
}

// The calm laptop the panel shows under every setup problem.
MachineStatus idleStatus() {
    // Built once per program, by the static in issueState's view, and shared by every issue state.
    StatusFixture f;
    f.state = QStringLiteral("asleep-ok");
    f.apps = calmApps();
    return fixtureStatus(f);
}

// The settings-window counterpart of issueState: group "settings", with the window height captured
// by value for the view.
GalleryState settingsState(const QString& id, const QString& title, const QString& description,
                           int height, std::function<void(AppModel&)> fixture) {
    GalleryState s;
    s.group = QStringLiteral("settings");
    s.state = id;
    s.title = title;
    s.description = description;
    // The fixture is moved into the closure, so each state owns its own copy.
    s.apply = [fixture = std::move(fixture)](AppModel& model) {
        base(model, true);
        // An empty std::function is skipped, as "all-clear" passes {}; the baseline from
        // base(model, true) then stands alone.
        if (fixture) fixture(model);
    };
    s.view = [height](AppModel& model) { return settings(model, height); };
    return s;
}

} // namespace

// Each issue state applies base(model, true) and then its fixture, so the fixture only has to
// change the one thing its issue is about.
GalleryState issueState(const QString& id, const QString& title, const QString& description,
                        std::function<void(AppModel&)> fixture) {
    GalleryState s;
    s.group = QStringLiteral("permissions");
    s.state = id;
    s.title = title;
    s.description = description;
    s.apply = [fixture = std::move(fixture)](AppModel& model) {
        base(model, true);
        if (fixture) fixture(model);
    };
    s.view = [](AppModel& model) {
        // The same status is used for every issue state, so differences between their panels come
        // only from the model the fixture changed.
        static const MachineStatus status = idleStatus();
        return panel(model, status, PanelTab::now);
    };
    return s;
}

GalleryState onboardingState(const QString& id, Onboarding::Step step, const QString& title,
                             const QString& description, bool laptop,
                             std::function<void(AppModel&)> fixture) {
    GalleryState s;
    s.group = QStringLiteral("onboarding");
    s.state = id;
    s.title = title;
    s.description = description;
    // The order matters: the shared onboarding defaults are set after base and before the fixture,
    // so a fixture can override any of them. For example, lid-ready replaces the notInstalled lid
    // setup and turns lid support on.
    s.apply = [laptop, fixture = std::move(fixture)](AppModel& model) {
        base(model, laptop);
        // A signed-in machine still waiting for its phone, before any lid-closed setup or
        // agent hooks.
        cloudLink(model, CloudSync::State::syncing(), Account::available, true, Phone::notSeen);
        // This also resets the engine with lid support off, so a fixture wanting it on must pass
        // true itself.
        lidSetup(model, AwakeEngine::LidSetup::notInstalled);
        model.setHooks({{QStringLiteral("claude"), AgentHooks::NotInstalled{}},
                        {QStringLiteral("codex"), AgentHooks::NotInstalled{}}});
        if (fixture) fixture(model);
    };
    s.view = [step](AppModel& model) { return onboarding(model, step); };
    return s;
}

const std::vector<GalleryState>& permissionStates() {
    // Built once by the lambda; the order of push_back calls is the order the gallery lists the
    // states in.
    static const std::vector<GalleryState> list = [] {
        std::vector<GalleryState> s;
        s.push_back(issueState(
            QStringLiteral("notifications-denied"), QStringLiteral("Notifications denied"),
            QStringLiteral("No notification service answers on the session bus; listed without "
                           "a button, since no settings pane can start one."),
            [](AppModel& m) { m.setup().fixture(Notifications::denied, LoginItem::enabled); }));
        s.push_back(issueState(
            QStringLiteral("icloud-signed-out"), QStringLiteral("iCloud: not signed in"),
            QStringLiteral("CKAccountStatus.noAccount: the phone can't see this Mac; no settings "
                           "pane to sign in with here, so no button."),
            [](AppModel& m) { signedOut(m, Account::noAccount); }));
        s.push_back(
            issueState(QStringLiteral("icloud-restricted"), QStringLiteral("iCloud: restricted"),
                       QStringLiteral("CKAccountStatus.restricted (Screen Time or a managed Mac)."),
                       [](AppModel& m) { signedOut(m, Account::restricted); }));
        s.push_back(issueState(
            QStringLiteral("icloud-needs-attention"), QStringLiteral("iCloud: needs attention"),
            QStringLiteral("CKAccountStatus.temporarilyUnavailable: macOS is waiting on the "
                           "user, usually a password."),
            [](AppModel& m) { signedOut(m, Account::temporarilyUnavailable); }));
        s.push_back(issueState(
            QStringLiteral("icloud-unreachable"), QStringLiteral("Cloud store can't be used"),
            QStringLiteral("A folder sits where the cloud store's file belongs: the store's own "
                           "reason and path, left untouched."),
            [](AppModel& m) {
                // Account available, entitled, and phone not yet seen, so the failing store is the
                // only problem this state shows.
                cloudLink(m, CloudSync::State::error(sampleStoreRefusal()), Account::available,
                          true, Phone::notSeen);
            }));
        s.push_back(issueState(
            QStringLiteral("unsigned-build"), QStringLiteral("Build not signed for iCloud"),
            QStringLiteral("An ad-hoc developer build has no iCloud entitlement, so sync is off."),
            [](AppModel& m) {
                // No account status at all, and not entitled: the unsigned build never reaches an
                // account check.
                cloudLink(m,
                          CloudSync::State::disabled(QStringLiteral("build not signed for iCloud")),
                          std::nullopt, false, Phone::unknown);
            }));
        s.push_back(issueState(
            QStringLiteral("launch-at-login-off"), QStringLiteral("Launch at login off"),
            QStringLiteral("Not a login item: after a restart nothing keeps the Mac awake. Offers "
                           "to turn it on."),
            [](AppModel& m) {
                // The stored preference and the system's login-item status are both set, so the
                // two agree on "off".
                m.storeLaunchAtLogin(false);
                m.setup().fixture(Notifications::authorized, LoginItem::notRegistered);
            }));
        s.push_back(issueState(
            QStringLiteral("login-item-needs-approval"),
            QStringLiteral("Login item waiting for approval"),
            QStringLiteral("The login item waits for approval; the fix turns the autostart entry "
                           "on itself."),
            [](AppModel& m) {
                m.storeLaunchAtLogin(false);
                m.setup().fixture(Notifications::authorized, LoginItem::requiresApproval);
            }));
        s.push_back(issueState(
            QStringLiteral("lid-broken"), QStringLiteral("Lid-closed rule broken"),
            QStringLiteral("The system refuses the lid-switch hold; Repair asks for it again."),
            [](AppModel& m) {
                // setLidOverride must follow lidSetup, whose engine reset would otherwise clear
                // the override again.
                lidSetup(m, AwakeEngine::LidSetup::broken);
                m.engine().setLidOverride(true);
            }));
        s.push_back(issueState(
            QStringLiteral("lid-missing"), QStringLiteral("Lid-closed mode on, rule missing"),
            QStringLiteral("Lid-closed was wanted but no lid-switch hold is granted; Set "
                           "Up\u2026 asks for it."),
            [](AppModel& m) {
                // Same order as lid-broken; only the lid setup differs, notInstalled instead of
                // broken.
                lidSetup(m, AwakeEngine::LidSetup::notInstalled);
                m.engine().setLidOverride(true);
            }));
        s.push_back(issueState(
            QStringLiteral("battery-guardrail"), QStringLiteral("Battery guardrail active"),
            QStringLiteral("The guardrail as a setup row, with its fix."), [](AppModel& m) {
                m.battery().fixture(true, 17, false, false);
                // The same seven setters as engineReset, but with the agent hold, the guardrail
                // block and lid support turned on, so the guardrail has a hold to block.
                AwakeEngine& engine = m.engine();
                engine.setManualOn(false);
                engine.setDeadline(std::nullopt);
                engine.setAgentHold(true);
                engine.setGuardrailBlocked(true);
                engine.setThermalBlocked(false);
                engine.setLidSupportReady(true);
                engine.setLidOverride(false);
            }));
        // This build checks its feed through the platform's software-update facility, not an
        // imported framework; the description names that.
        s.push_back(issueState(
            QStringLiteral("update-feed-unreachable"), QStringLiteral("Update feed unreachable"),
            QStringLiteral("The software-update check couldn't reach the appcast; Try Again "
                           "re-checks in the background."),
            [](AppModel& m) {
                // Only the update feed fails; the rest stays at the baseline.
                m.updater().setFeedError(QStringLiteral("The request timed out."));
            }));
        s.push_back(issueState(
            QStringLiteral("several"), QStringLiteral("Several at once"),
            QStringLiteral("Notifications denied, iCloud signed out and launch at login off "
                           "together: most urgent first."),
            [](AppModel& m) {
                // Three independent facets, so the order of these calls does not matter; ordering
                // by urgency is left to the panel.
                m.setup().fixture(Notifications::denied, LoginItem::notRegistered);
                m.storeLaunchAtLogin(false);
                signedOut(m, Account::noAccount);
            }));
        return s;
    }();
    return list;
}

const std::vector<GalleryState>& onboardingStates() {
    using Onboarding::Step;
    static const std::vector<GalleryState> list = [] {
        // Shared by "iphone-connected" and "done-all-set"; the second captures it by copy.
        const auto phoneConnected = [](AppModel& m) {
            cloudLink(m, CloudSync::State::syncing(), Account::available, true, Phone::connected);
        };
        std::vector<GalleryState> s;
        s.push_back(onboardingState(QStringLiteral("welcome"), Step::welcome,
                                    QStringLiteral("1 \u00B7 Welcome"),
                                    QStringLiteral("What the app does, in one line.")));
        s.push_back(onboardingState(
            QStringLiteral("stay-awake"), Step::stayAwake,
            QStringLiteral("2 \u00B7 Stay awake mode"),
            QStringLiteral("Auto (recommended), Always or Off: the panel's control, explained.")));
        s.push_back(onboardingState(QStringLiteral("stay-awake-always"), Step::stayAwake,
                                    QStringLiteral("2 \u00B7 Stay awake: Always picked"),
                                    QStringLiteral("The same step with Always selected."), true,
                                    [](AppModel& m) {
                                        // The reset comes first so that Always is the only flag
                                        // set; lid support stays off.
                                        engineReset(m.engine());
                                        m.engine().setManualOn(true);
                                    }));
        s.push_back(onboardingState(
            QStringLiteral("lid"), Step::lid, QStringLiteral("3 \u00B7 Lid-closed mode (optional)"),
            QStringLiteral("What the admin rule does, plainly, and how to remove it. Laptops "
                           "only.")));
        s.push_back(
            onboardingState(QStringLiteral("lid-ready"), Step::lid,
                            QStringLiteral("3 \u00B7 Lid-closed mode set up"),
                            QStringLiteral("After Set Up\u2026 succeeds."), true,
                            [](AppModel& m) { lidSetup(m, AwakeEngine::LidSetup::ready, true); }));
        // Only the lid fixture changes here, without the engine reset that lidSetup adds; the
        // engine flags are those left by onboardingState's own lidSetup call.
        s.push_back(onboardingState(
            QStringLiteral("lid-broken"), Step::lid,
            QStringLiteral("3 \u00B7 Lid-closed rule broken"),
            QStringLiteral("The system refuses to ignore the lid."), true,
            [](AppModel& m) { m.engine().setLidSetupFixture(AwakeEngine::LidSetup::broken); }));
        s.push_back(onboardingState(
            QStringLiteral("iphone-waiting"), Step::iPhone,
            QStringLiteral("4 \u00B7 Get it on your iPhone"),
            QStringLiteral("QR code of the App Store link, Copy Link, Skip for Now; no phone can "
                           "link to a store on this computer, and the step says so.")));
        s.push_back(onboardingState(
            QStringLiteral("iphone-connected"), Step::iPhone,
            QStringLiteral("4 \u00B7 iPhone connected"),
            QStringLiteral("A phone appeared (phone-registry): Continue replaces Skip."), true,
            phoneConnected));
        s.push_back(onboardingState(
            QStringLiteral("iphone-no-icloud"), Step::iPhone,
            QStringLiteral("4 \u00B7 iPhone step, iCloud signed out"),
            QStringLiteral("The QR still works; pairing needs iCloud, with the fix inline."), true,
            [](AppModel& m) { signedOut(m, Account::noAccount); }));
        s.push_back(onboardingState(QStringLiteral("done"), Step::done,
                                    QStringLiteral("5 \u00B7 Done"),
                                    QStringLiteral("Summary after skipping the phone.")));
        s.push_back(
            onboardingState(QStringLiteral("done-all-set"), Step::done,
                            QStringLiteral("5 \u00B7 Done, everything set"),
                            QStringLiteral("Summary with lid mode ready and a phone connected."),
                            true, [phoneConnected](AppModel& m) {
                                lidSetup(m, AwakeEngine::LidSetup::ready, true);
                                phoneConnected(m);
                            }));
        // Passing false as laptop makes apply call base(model, false); the rest of the shared
        // onboarding setup is unchanged.
        s.push_back(onboardingState(
            QStringLiteral("desktop-stay-awake"), Step::stayAwake,
            QStringLiteral("Desktop Mac: no lid step"),
            QStringLiteral("On a Mac without a battery the lid step is left out (four dots)."),
            false));
        return s;
    }();
    return list;
}

const std::vector<GalleryState>& settingsStates() {
    // Each state passes its own height to settings(); "with-issues" is the tallest (1290) because
    // it lists the most rows.
    static const std::vector<GalleryState> list = [] {
        std::vector<GalleryState> s;
        s.push_back(settingsState(
            QStringLiteral("all-clear"), QStringLiteral("Settings, all clear"),
            QStringLiteral("Settings with every check passing, a phone connected, and Show "
                           "Again\u2026 for the welcome."),
            1120, {}));
        s.push_back(settingsState(
            QStringLiteral("with-issues"), QStringLiteral("Settings, with issues"),
            QStringLiteral("Every current issue listed under Permissions, dismissed ones "
                           "included."),
            1290, [](AppModel& m) {
                m.setup().fixture(Notifications::denied, LoginItem::notRegistered);
                m.storeLaunchAtLogin(false);
                cloudLink(m, CloudSync::State::syncing(), Account::available, true, Phone::notSeen);
                // With no phone nothing is pushed: the pusher has had no answer.
                m.cloud()->widgetPusher().setLive(WidgetPusher::Connecting{}, std::nullopt);
                m.updater().setFeedError(QStringLiteral("The request timed out."));
            }));
        // The relay's last word, with the phone as it is on this computer: the cloud store is
        // a file here, so no phone has linked, and the iPhone section says so from its first
        // line to its caption.
        const auto widgetState = [](const QString& id, const QString& title,
                                    const QString& description, int height, WidgetPusher::Live live,
                                    bool answered) {
            // Each widget state appends the same closing sentence to its description and links the
            // cloud with no phone seen. The answered flag picks the answer time: now() when the
            // relay replied, or none when it has not.
            return settingsState(
                id, title,
                description + QStringLiteral(" No phone can link here, so the row says only "
                                             "that live updates wait for one."),
                height, [live = std::move(live), answered](AppModel& m) {
                    cloudLink(m, CloudSync::State::syncing(), Account::available, true,
                              Phone::notSeen);
                    m.cloud()->widgetPusher().setLive(live, answered ? std::optional(now())
                                                                     : std::nullopt);
                });
        };
        // Only this state has answered false; unreachable and refused both record an answer time.
        s.push_back(widgetState(
            QStringLiteral("widget-connecting"), QStringLiteral("Widget live updates, connecting"),
            QStringLiteral("The relay key is being read from iCloud, or the relay hasn't answered "
                           "yet: no claim either way."),
            1180, WidgetPusher::Connecting{}, false));
        s.push_back(
            widgetState(QStringLiteral("widget-unreachable"),
                        QStringLiteral("Widget live updates, relay unreachable"),
                        QStringLiteral("The last request to the relay got no answer at all."), 1200,
                        WidgetPusher::Unreachable{}, true));
        // The refusal carries its HTTP status, 403, inside the live state.
        s.push_back(widgetState(
            QStringLiteral("widget-refused"), QStringLiteral("Widget live updates, relay refused"),
            QStringLiteral("The relay answered 403 to this Mac's key (e.g. the relay isn't "
                           "redeployed with per-user keys yet)."),
            1200, WidgetPusher::Refused{403}, true));
        return s;
    }();
    return list;
}

} // namespace StateGallery
