/*
 * Turns a snapshot of the app's state into the setup rows shown to the person and carries out the
 * action a row offers. inputs gathers the snapshot from the engine, battery monitor, job registry,
 * updater, login flag, cloud link and hook status. issues then walks a fixed order of checks,
 * building each row's text with make and attaching a labelled action. The object holds the
 * notification and login-item statuses itself, and each change emits its own signal. Dismissed
 * kinds are loaded from the defaults at construction, written back on each new dismissal, and hide
 * only rows marked dismissible.
 */
#include "app/SetupChecks.h"

#include "app/Updater.h"
#include "awake/BatteryMonitor.h"
#include "cloud/CloudSync.h"
#include "jobs/JobRegistry.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/LocalNotifications.h"
#include "platform/LoginItem.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

using Kind = SetupIssue::Kind;
using Action = SetupIssue::Action;

namespace {

// The product name that several row texts splice in.
const QString kProduct = QStringLiteral("Tolvenor");

// The main bundle's identifier; none when it has none.
std::optional<QString> bundleIdentifier() {
    // Only a non-empty string counts; a number or any other type reads as no identifier.
    const auto v = Bundle::value(QStringLiteral("CFBundleIdentifier"));
    if (!v || v->typeId() != QMetaType::QString || v->toString().isEmpty()) return std::nullopt;
    return v->toString();
}

// The issue is taken by value, so the caller's row stays as it was; the returned copy carries the
// label and the action.
SetupIssue withAction(SetupIssue issue, const QString& label, const Action& action) {
    issue.action = std::make_pair(label, action);
    return issue;
}

// What the cloud store said when it could not be used (which file, and why), as a sentence,
// then that it was left as it is and what brings it back.
QString storeFault(const QString& reason) {
    // Trimmed first, so a blank reason gets the default sentence; this also keeps text[0] in
    // range. Example: "  store locked.." becomes "Store locked. It was left untouched. Fix or move
    // it, and " followed by the product and " uses it again."
    QString text = reason.trimmed();
    if (text.isEmpty()) text = QStringLiteral("The cloud store can't be opened");
    text[0] = text[0].toUpper();
    // Every trailing full stop is dropped so that exactly one is added back.
    while (text.endsWith(u'.'))
        text.chop(1);
    text += QStringLiteral(". ");
    // A store that refuses a file already says it leaves it alone.
    if (!text.contains(QStringLiteral("left alone")) && !text.contains(QStringLiteral("untouched")))
        text += QStringLiteral("It was left untouched. ");
    return text + QStringLiteral("Fix or move it, and ") + kProduct +
           QStringLiteral(" uses it again.");
}

} // namespace

SetupChecks::SetupChecks(platform::Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    // Entries that are not strings, or that name no known kind, are skipped, so a stored list
    // holding stale values still loads the rest.
    if (const auto stored = defaults_.list(QString::fromLatin1(dismissedKey))) {
        for (const QVariant& entry : *stored) {
            if (entry.typeId() != QMetaType::QString) continue;
            if (const auto kind = SetupIssue::fromRawValue(entry.toString()))
                dismissed_.insert(*kind);
        }
    }
}

SetupChecks::SetupChecks(QObject* parent) : SetupChecks(platform::Defaults::standard(), parent) {}

SetupChecks::~SetupChecks() = default;

// Fills only the symbol, title and detail for the kind; urgency, dismissibility and action are
// left to the callers. Only the guardrail row reads threshold, and only the unreachable row reads
// syncError. With a threshold of 20 the guardrail detail begins "On battery at 20% or less, ".
SetupIssue SetupChecks::make(Kind kind, int threshold, const QString& syncError) {
    SetupIssue issue;
    issue.kind = kind;
    auto set = [&](const char* symbol, const QString& title, const QString& detail) {
        issue.symbol = QString::fromLatin1(symbol);
        issue.title = title;
        issue.detail = detail;
    };
    switch (kind) {
    case Kind::guardrail:
        set("battery.25percent", QStringLiteral("Resting to save the battery"),
            QStringLiteral("On battery at ") + QString::number(threshold) +
                QStringLiteral("% or less, ") + kProduct +
                QStringLiteral(" lets the computer sleep so it can't run flat. Plug in and it "
                               "picks up again."));
        break;
    case Kind::notifications:
        // Here nothing turns them off but a desktop without a notification service.
        set("bell.slash", QStringLiteral("Notifications are off"),
            QStringLiteral("No notification service is running on this desktop, so ") + kProduct +
                QStringLiteral(" can't tell you when an agent is blocked or the computer is "
                               "about to sleep."));
        break;
    case Kind::iCloudSignedOut:
        set("icloud.slash", QStringLiteral("Not signed in to iCloud"),
            QStringLiteral("Your iPhone finds this Mac through your iCloud account. Sign in "
                           "with the same one on both."));
        break;
    case Kind::iCloudRestricted:
        set("icloud.slash", QStringLiteral("iCloud is restricted on this Mac"),
            QStringLiteral("Screen Time or your organisation blocks iCloud for apps, so your "
                           "iPhone can't see this Mac."));
        break;
    case Kind::iCloudNeedsAttention:
        set("exclamationmark.icloud", QStringLiteral("iCloud needs your attention"),
            QStringLiteral("macOS is waiting for you in Apple Account settings (often a "
                           "password). ") +
                kProduct + QStringLiteral(" syncs again once that's done."));
        break;
    case Kind::iCloudUnreachable:
        // The cloud database is a file on this computer: when it fails, the file is what is
        // wrong, and waiting mends nothing. The store's own reason names the file and why.
        set("icloud.slash", QStringLiteral("Can't use the cloud store"), storeFault(syncError));
        break;
    case Kind::unsignedBuild:
        set("icloud.slash", QStringLiteral("This build can't use iCloud"),
            QStringLiteral("It isn't signed for iCloud, so your iPhone won't see this Mac. "
                           "Builds you download are."));
        break;
    case Kind::agentHooks:
        set("hand.raised", QStringLiteral("Agents show running time only"),
            QStringLiteral("Turn on exact status to see when an agent waits for you or "
                           "finishes."));
        break;
    case Kind::loginItemApproval:
        set("person.badge.clock", QStringLiteral("Start at login needs your OK"),
            QStringLiteral("The system is waiting for you to allow ") + kProduct +
                QStringLiteral(" to start at login."));
        break;
    case Kind::launchAtLogin:
        set("power", QStringLiteral("Doesn't start at login"),
            QStringLiteral("After a restart nothing keeps the computer awake until you open ") +
                kProduct + QStringLiteral(" again."));
        break;
    case Kind::lidNotInstalled:
        set("laptopcomputer", QStringLiteral("Lid-closed mode isn't set up"),
            QStringLiteral("Closing the lid sleeps the computer. Setting it up needs no "
                           "password."));
        break;
    case Kind::lidBroken:
        set("laptopcomputer.trianglebadge.exclamationmark",
            QStringLiteral("Lid-closed mode stopped working"),
            QStringLiteral("The system refuses to keep the computer awake with the lid closed, "
                           "so closing the lid sleeps it. Repair asks again."));
        break;
    case Kind::updateFeed:
        set("arrow.triangle.2.circlepath", QStringLiteral("Can't check for updates"),
            QStringLiteral("The update server didn't answer. ") + kProduct +
                QStringLiteral(" keeps working; it just won't update until it does."));
        break;
    }
    return issue;
}

// Reads each source once into a plain struct, so that issues works from values rather than the
// live objects. exactAgentStatusOffered becomes true if any visible job offers exact status, and
// agentHooksSettable is true when any hook is not installed.
SetupChecks::Inputs SetupChecks::inputs(const AwakeEngine& engine, const BatteryMonitor& battery,
                                        const JobRegistry& jobs, const Updater& updater,
                                        bool launchAtLogin, const std::optional<Cloud>& cloud,
                                        const AgentHooks::Status& hooks) {
    Inputs in;
    in.guardrailBlocked = engine.guardrailBlocked();
    in.threshold = battery.threshold();
    in.hasBattery = battery.hasBattery();
    in.lidSetup = engine.lidSetup();
    in.lidOverride = engine.lidOverride();
    in.cloud = cloud;
    for (const Job& job : jobs.visible())
        if (job.offer == Job::Offer::exactAgentStatus) in.exactAgentStatusOffered = true;
    in.agentHooksSettable = hooks.anyNotInstalled();
    in.launchAtLogin = launchAtLogin;
    in.updaterEnabled = updater.enabled();
    in.feedError = updater.feedError();
    return in;
}

// The same snapshot, taken through the model's accessors.
SetupChecks::Inputs SetupChecks::inputs(const Host& model) {
    return inputs(model.engine(), model.battery(), model.jobs(), model.updater(),
                  model.launchAtLogin(), cloudOf(model.cloud()), model.hooks());
}

std::optional<SetupChecks::Cloud> SetupChecks::cloudOf(const CloudSync* link) {
    // A null link gives no cloud input, and with it no cloud row.
    if (!link) return std::nullopt;
    Cloud cloud;
    cloud.entitled = link->entitled();
    // Both count the platform's account statuses in the same order.
    if (link->accountStatus()) cloud.accountStatus = Cloud::Account(int(*link->accountStatus()));
    // The state text is kept only when the state kind is error, and it becomes the detail of the
    // unreachable row.
    if (link->state().kind == CloudSync::State::Kind::error) cloud.stateError = link->state().text;
    return cloud;
}

// The closures capture the model by reference, so these Fixes must not be used after the model is
// gone.
SetupChecks::Fixes SetupChecks::fixes(Host& model) {
    Fixes f;
    f.setLaunchAtLogin = [&model](bool on) { model.setLaunchAtLogin(on); };
    f.installLidSupport = [&model] { model.engine().installLidSupport(); };
    f.installAgentHooks = [&model] { model.installAgentHooks(); };
    f.updater = &model.updater();
    return f;
}

std::vector<SetupIssue> SetupChecks::issues(const Host& model, bool all) const {
    return issues(inputs(model), all);
}

void SetupChecks::perform(const Action& action, Host& model,
                          const std::function<void()>& openSettings) {
    perform(action, fixes(model), openSettings);
}

// Checks run in order: an unsigned build, then a blocking account status, then a store error. The
// first that applies becomes the only cloud row, and only the unsigned-build row can be dismissed.
std::optional<SetupIssue> SetupChecks::iCloudIssue(const Cloud& cloud) const {
    if (!cloud.entitled) {
        SetupIssue issue = make(Kind::unsignedBuild);
        issue.dismissible = true;
        return issue;
    }
    if (cloud.accountStatus) {
        switch (*cloud.accountStatus) {
        // There is no settings app to send the person to here, so these rows offer no button
        // that would do nothing.
        case Cloud::Account::restricted:
            return make(Kind::iCloudRestricted);
        case Cloud::Account::noAccount:
            return make(Kind::iCloudSignedOut);
        case Cloud::Account::temporarilyUnavailable:
            return make(Kind::iCloudNeedsAttention);
        case Cloud::Account::undetermined:
        case Cloud::Account::available:
            break;
        }
    }
    // Reached when the account is available, undetermined or unknown; the threshold of 0 goes
    // unused for this kind.
    if (cloud.stateError) return make(Kind::iCloudUnreachable, 0, *cloud.stateError);
    return std::nullopt;
}

std::vector<SetupIssue> SetupChecks::issues(const Inputs& in, bool all) const {
    // Rows come out in a fixed order: guardrail, notifications, cloud, agent hooks, login, lid,
    // updates.
    std::vector<SetupIssue> list;
    if (in.guardrailBlocked) {
        SetupIssue issue =
            withAction(make(Kind::guardrail, in.threshold), QStringLiteral("Change limit\u2026"),
                       Action::of(Action::Case::openSettings));
        issue.urgent = true;
        list.push_back(issue);
    }
    // An unknown notification status adds no row; only a definite denial does.
    if (notifications_ == NotificationStatus::denied) {
        // No settings pane can switch a notification service on: no button.
        SetupIssue issue = make(Kind::notifications);
        issue.dismissible = true;
        list.push_back(issue);
    }
    if (in.cloud)
        if (auto issue = iCloudIssue(*in.cloud)) list.push_back(*issue);
    // Like every issue here, it is left out when its fix could do nothing: with no agent to
    // set up in this home, "Turn On" would write only the helper and leave the row in place.
    if (in.exactAgentStatusOffered && in.agentHooksSettable) {
        SetupIssue issue = withAction(make(Kind::agentHooks), QStringLiteral("Turn On"),
                                      Action::of(Action::Case::installAgentHooks));
        issue.dismissible = true;
        list.push_back(issue);
    }
    // A pending approval takes the place of the plain not-at-login row, so at most one login row
    // appears, and the approval row cannot be dismissed.
    if (loginItem_ == LoginItemStatus::requiresApproval) {
        // No Login Items pane here: the button turns the autostart entry on itself.
        list.push_back(withAction(make(Kind::loginItemApproval), QStringLiteral("Turn On"),
                                  Action::of(Action::Case::turnOnLaunchAtLogin)));
    } else if (!in.launchAtLogin) {
        SetupIssue issue = withAction(make(Kind::launchAtLogin), QStringLiteral("Turn On"),
                                      Action::of(Action::Case::turnOnLaunchAtLogin));
        issue.dismissible = true;
        list.push_back(issue);
    }
    // Lid rows need a battery. The not-installed row appears only when the lid override is on; the
    // broken row appears either way but is urgent only with the override.
    if (in.hasBattery) {
        if (in.lidSetup == AwakeEngine::LidSetup::notInstalled && in.lidOverride) {
            SetupIssue issue =
                withAction(make(Kind::lidNotInstalled), QStringLiteral("Set Up\u2026"),
                           Action::of(Action::Case::installLid));
            issue.dismissible = true;
            list.push_back(issue);
        } else if (in.lidSetup == AwakeEngine::LidSetup::broken) {
            SetupIssue issue = withAction(make(Kind::lidBroken), QStringLiteral("Repair\u2026"),
                                          Action::of(Action::Case::installLid));
            issue.urgent = in.lidOverride;
            list.push_back(issue);
        }
    }
    // The update row needs both an enabled updater and a feed error.
    if (in.updaterEnabled && in.feedError) {
        SetupIssue issue = withAction(make(Kind::updateFeed), QStringLiteral("Try Again"),
                                      Action::of(Action::Case::retryUpdates));
        issue.dismissible = true;
        list.push_back(issue);
    }
    // With all set, dismissed rows are returned too.
    if (all) return list;
    // Rows without the dismissible flag stay whatever the dismissed set holds; only dismissible
    // rows of a dismissed kind are removed.
    std::erase_if(list, [this](const SetupIssue& issue) {
        return issue.dismissible && dismissed_.count(issue.kind) > 0;
    });
    return list;
}

void SetupChecks::perform(const Action& action, const Fixes& fixes,
                          const std::function<void()>& openSettings) {
    // Each action calls its fix only when that fix is set, so a Fixes with empty members turns
    // those buttons into no-ops.
    switch (action.kind) {
    case Action::Case::open:
        // Where nothing opens the address the open fails quietly; the issue stays listed.
        platform::Workspace::current().open(action.url);
        break;
    case Action::Case::turnOnLaunchAtLogin:
        if (fixes.setLaunchAtLogin) fixes.setLaunchAtLogin(true);
        // Reads the login item again right after enabling it, so the login row can change; an
        // inert runtime leaves it as it was.
        refresh();
        break;
    case Action::Case::installLid:
        if (fixes.installLidSupport) fixes.installLidSupport();
        break;
    case Action::Case::retryUpdates:
        if (!fixes.updater) break;
        // Clears the feed error, which takes the update row away, before starting a new background
        // check; with no controller only the clearing happens.
        fixes.updater->setFeedError(std::nullopt);
        if (auto* controller = fixes.updater->controller())
            controller->checkForUpdatesInBackground();
        break;
    case Action::Case::openSettings:
        if (openSettings) openSettings();
        break;
    case Action::Case::installAgentHooks:
        if (fixes.installAgentHooks) fixes.installAgentHooks();
        break;
    }
}

void SetupChecks::dismiss(Kind kind) {
    // A kind that is already dismissed returns without writing or signalling. Otherwise the whole
    // set is written as raw strings, replacing the stored list.
    if (!dismissed_.insert(kind).second) return;
    QStringList raw;
    for (Kind k : dismissed_)
        raw << SetupIssue::rawValue(k);
    defaults_.set(QString::fromLatin1(dismissedKey), raw);
    emit dismissedChanged();
}

void SetupChecks::refresh() {
    // With the runtime flagged inert, the login status keeps its current value.
    if (Runtime::inert.load()) return;
    setLoginItem(readLoginItem());
}

void SetupChecks::setNotificationService(std::optional<bool> answers) {
    // Notifications can be shown (and so are allowed) when a notification service answers on
    // the session bus; nothing is asked of the person. None answering means they are off.
    if (!bundleIdentifier()) return;
    // No answer clears the status to unknown, which shows no row; true and false map to authorized
    // and denied.
    if (!answers)
        setNotifications(std::nullopt);
    else
        setNotifications(*answers ? NotificationStatus::authorized : NotificationStatus::denied);
}

SetupChecks::LoginItemStatus SetupChecks::readLoginItem() const {
    // An autostart entry is either there and in force or not: nothing here waits for the
    // person's approval.
    return platform::LoginItem::current().enabled() ? LoginItemStatus::enabled
                                                    : LoginItemStatus::notRegistered;
}

// Sets both statuses directly and clears every dismissal in memory without writing the defaults;
// the dismissed signal fires only when something was cleared.
void SetupChecks::fixture(std::optional<NotificationStatus> notifications,
                          LoginItemStatus loginItem) {
    setNotifications(notifications);
    setLoginItem(loginItem);
    if (dismissed_.empty()) return;
    dismissed_.clear();
    emit dismissedChanged();
}

void SetupChecks::setNotifications(std::optional<NotificationStatus> status) {
    // Each setter compares first, so its signal is emitted only on a real change.
    if (notifications_ == status) return;
    notifications_ = status;
    emit notificationsChanged();
}

void SetupChecks::setLoginItem(LoginItemStatus status) {
    if (loginItem_ == status) return;
    loginItem_ = status;
    emit loginItemChanged();
}
