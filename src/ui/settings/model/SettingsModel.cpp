/*
 * Builds the settings form's whole content as plain values. `inputs` reads each service of the
 * AppModel once into an Inputs record, and `make` turns that record into a SettingsModel through
 * small static helpers, each a function of its arguments alone. The helpers decide the text and
 * ink of the lid row, cloud line, widget line, battery stepper and feedback mail. `make` then sets
 * the visibility flags, so rows the inputs give no reason for stay hidden.
 */
#include "ui/settings/model/SettingsModel.h"

#include "analytics/Analytics.h"
#include "app/AppModel.h"
#include "app/Feedback.h"
#include "app/SetupChecks.h"
#include "app/Updater.h"
#include "awake/AgentWatcher.h"
#include "awake/BatteryMonitor.h"
#include "machine/BrowserTabsReader.h"
#include "platform/PlatformFacts.h"
#include "platform/SiteLinks.h"
#include "ui/panel/model/StayAwakeModel.h"

#include <algorithm>
#include <QUrlQuery>

namespace {

const QString kMiddleDot = QStringLiteral(" \u00B7 ");
const QString kStillRefreshes =
    QStringLiteral("The widget still refreshes when iOS next wakes the app.");

// Characters that end or split a query in a mail address. Encoding them in every value keeps
// an outside text (a sync error, a version string) inside its own field.
const QByteArray kQueryDelimiters = QByteArrayLiteral("&#?=+;%");

// Qt percent-encodes the value with nothing exempt and these delimiters forced, so a value holding
// "&" or "=" cannot start a new query field.
QString encodedValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value, {}, kQueryDelimiters));
}

} // namespace

const QString SettingsModel::iPhoneSymbol = QStringLiteral("iphone");
const QString SettingsModel::widgetLiveSymbol = QStringLiteral("bolt.horizontal");
const QString SettingsModel::allInPlaceSymbol = QStringLiteral("checkmark.circle.fill");
const QString SettingsModel::feedbackSymbol = QStringLiteral("envelope");

const QString SettingsModel::heatCaption = QStringLiteral(
    "Always on: a computer running hot with the lid closed is let sleep until it cools, then "
    "picks up again.");
const QString SettingsModel::allInPlaceText =
    QStringLiteral("Everything Tolvenor needs is in place.");
const QString SettingsModel::permissionsCaption = QStringLiteral(
    "Watching processes, ports and temperature needs no special access: Tolvenor reads what "
    "your own account can see, and asks for nothing more.");
const QString SettingsModel::browserTabsAllowed = QStringLiteral(
    "Off by default. Reads only the domains of your open tabs in Safari, Chrome, Brave and Edge "
    "(not private windows), on this Mac, and shows them on your iPhone through your own iCloud. "
    "Never page titles or paths, and nothing goes to us.");
const QString SettingsModel::browserTabsBlocked = QStringLiteral(
    "macOS blocked it. Allow Tolvenor to control your browser under System Settings > Privacy & "
    "Security > Automation.");
QString SettingsModel::watchStatusLine(const QStringList& matches,
                                       const std::optional<QDateTime>& graceDeadline) {
    // Matches take precedence over the grace deadline: matches "a" and "b" give "watching a · b"
    // whatever the deadline. With no matches and a deadline set, the releasing clause is added.
    if (!matches.isEmpty()) return QStringLiteral("watching ") + matches.join(kMiddleDot);
    if (!graceDeadline) return QStringLiteral("no agents running");
    return QStringLiteral("no agents running") + kMiddleDot +
           QStringLiteral("releasing the hold soon");
}

SettingsModel::LidRow SettingsModel::lidRow(bool lidSupportReady, AwakeEngine::LidSetup setup,
                                            bool lidOverride, bool setupRemovable) {
    LidRow row;
    // Ready support takes precedence over the setup state. Only when support is not ready does a
    // broken setup show as broken; every other setup counts as not installed, the only form that
    // carries help text.
    if (lidSupportReady) {
        row.form = LidRow::Form::ready;
        row.on = lidOverride;
        row.showRemoveSetup = setupRemovable;
    } else if (setup == AwakeEngine::LidSetup::broken) {
        row.form = LidRow::Form::broken;
    } else {
        row.form = LidRow::Form::notInstalled;
        row.help = QStringLiteral(
            "Asks the system to ignore the lid while the computer is kept awake; no password.");
    }
    return row;
}

QString SettingsModel::pairingCaption(CloudSync::PhoneLink phone) {
    const QString how = QStringLiteral("The iPhone app reads this computer through a private "
                                       "cloud database. Here that database is a file on this "
                                       "computer");
    // A connected phone gets a full stop; otherwise the sentence goes on to say that no phone can
    // link yet.
    return how + (phone == CloudSync::PhoneLink::connected
                      ? QStringLiteral(".")
                      : QStringLiteral(", so no phone can link yet."));
}

QString SettingsModel::cloudLine(const CloudSync::State& state, CloudSync::PhoneLink phone) {
    // Disabled and error states show their own text; syncing falls through to the phone line
    // below.
    switch (state.kind) {
    case CloudSync::State::Kind::disabled:
        return QStringLiteral("Sync off: ") + state.text;
    case CloudSync::State::Kind::error:
        return QStringLiteral("Sync error: ") + state.text;
    case CloudSync::State::Kind::syncing:
        break;
    }
    return phone == CloudSync::PhoneLink::connected ? QStringLiteral("iPhone connected")
                                                    : QStringLiteral("No iPhone can link yet");
}

SettingsModel::Ink SettingsModel::cloudColor(const CloudSync::State& state) {
    // Green only while syncing; the disabled and error lines use the secondary ink.
    return state.isSyncing() ? Ink::okGreen : Ink::secondary;
}

SettingsModel::WidgetLive SettingsModel::widgetLive(const WidgetPusher::Live& live,
                                                    CloudSync::PhoneLink phone) {
    // The checks are ordered. Without a connected phone, only a refused hand-written route is
    // named, and its note leaves out the still-refreshes sentence.
    if (phone != CloudSync::PhoneLink::connected) {
        // No phone, no widget: nothing is pushed until one links, whatever the relay last
        // said. A hand-written route that was refused is still named: the person wrote the
        // file to be used.
        if (const auto* noRoute = std::get_if<WidgetPusher::NoRoute>(&live))
            return {QStringLiteral("Widget live updates: off"),
                    QStringLiteral("widget-push.json was not used: ") + noRoute->text +
                        QStringLiteral("."),
                    Ink::glow};
        return {QStringLiteral("Widget live updates: off until an iPhone links"), std::nullopt,
                Ink::secondary};
    }
    if (const auto* refused = std::get_if<WidgetPusher::Refused>(&live)) {
        // A 403 names the computer's key; any other status is shown by its number, so 500 gives
        // "relay error 500".
        if (refused->status == 403)
            return {QStringLiteral("Widget live updates: relay refused this computer"),
                    QStringLiteral("The relay answered 403 to this computer's key. ") +
                        kStillRefreshes,
                    Ink::glow};
        const QString code = QString::number(refused->status);
        return {QStringLiteral("Widget live updates: relay error ") + code,
                QStringLiteral("The relay answered HTTP ") + code + QStringLiteral(". ") +
                    kStillRefreshes,
                Ink::glow};
    }
    if (const auto* noKey = std::get_if<WidgetPusher::NoKey>(&live))
        return {QStringLiteral("Widget live updates: off"),
                QStringLiteral("Couldn't get the relay key from the cloud store: ") + noKey->text +
                    QStringLiteral(". ") + kStillRefreshes,
                Ink::glow};
    if (const auto* noRoute = std::get_if<WidgetPusher::NoRoute>(&live))
        return {QStringLiteral("Widget live updates: off"),
                QStringLiteral("widget-push.json was not used: ") + noRoute->text +
                    QStringLiteral(". ") + kStillRefreshes,
                Ink::glow};
    // Nothing has gone to the phone's widget yet: nothing is said to be under way.
    if (std::holds_alternative<WidgetPusher::Connecting>(live))
        return {QStringLiteral("Widget live updates: no push sent yet"), std::nullopt,
                Ink::secondary};
    if (std::holds_alternative<WidgetPusher::On>(live))
        return {QStringLiteral("Widget live updates: on"), std::nullopt, Ink::okGreen};
    // Any state of `live` not matched above ends here as unreachable.
    return {QStringLiteral("Widget live updates: relay unreachable"),
            QStringLiteral("No answer from the relay. ") + kStillRefreshes, Ink::glow};
}

QString SettingsModel::versionLine(const QString& version, bool isBeta, const QString& build) {
    QString line = QStringLiteral("Version ") + version;
    // Only beta builds show the build number: version "1.2" with build "34" gives "Version 1.2
    // Beta (build 34)", while a release reads "Version 1.2".
    if (isBeta) line += QStringLiteral(" Beta (build ") + build + QStringLiteral(")");
    return line;
}

QUrl SettingsModel::feedbackURL(const QString& address, const QString& version,
                                const QString& build, const QString& systemLine,
                                const QString& cloudLine) {
    // The two empty lines leave room to write above the separator. The lines below it carry the
    // version, the system line and the pairing line.
    const QStringList body = {
        QStringLiteral("What happened, or what would you like to see?"),
        QString(),
        QString(),
        QStringLiteral("---"),
        QStringLiteral("Tolvenor ") + version + QStringLiteral(" (") + build + QStringLiteral(")"),
        systemLine,
        QStringLiteral("Pairing: ") + cloudLine,
    };
    QUrlQuery query;
    // Each value goes through encodedValue first, so a sync error or a version text that holds a
    // delimiter stays inside its own field.
    query.setQueryItems({
        {QStringLiteral("subject"), encodedValue(QStringLiteral("Tolvenor feedback"))},
        {QStringLiteral("body"), encodedValue(body.join(u'\n'))},
    });
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // StrictMode makes a malformed address leave the URL invalid rather than have it corrected.
    url.setPath(address, QUrl::StrictMode);
    url.setQuery(query);
    // An empty or invalid address falls back to a bare mailto URL with no subject or body.
    if (url.isValid() && !address.isEmpty()) return url;
    return QUrl(QStringLiteral("mailto:") + address);
}

QString SettingsModel::batterySymbol(bool onAC) {
    // Only two symbols exist, whatever the percentage: on the adapter a full battery with a bolt,
    // otherwise a three-quarter one.
    return onAC ? QStringLiteral("battery.100percent.bolt") : QStringLiteral("battery.75percent");
}

QString SettingsModel::batteryText(int percent, bool onAC) {
    // For example, 80 on battery gives "80% · on battery".
    return QString::number(percent) + u'%' +
           (onAC ? QStringLiteral(" \u00B7 power adapter") : QStringLiteral(" \u00B7 on battery"));
}

int SettingsModel::clampThreshold(int percent) {
    // Pins any percent into [thresholdMin, thresholdMax]; a value below the minimum becomes
    // thresholdMin.
    return std::clamp(percent, thresholdMin, thresholdMax);
}

SettingsModel::Stepper SettingsModel::thresholdStepper(int threshold) {
    Stepper stepper;
    stepper.value = threshold;
    stepper.label = QStringLiteral("Sleep below ") + QString::number(threshold) + u'%';
    // The increment is off at thresholdMax and above, and the decrement at thresholdMin and below.
    stepper.canIncrement = threshold < thresholdMax;
    stepper.canDecrement = threshold > thresholdMin;
    return stepper;
}

int SettingsModel::steppedThreshold(int threshold, bool up) {
    // Computed wide so that a stored value at the edge of int cannot overflow.
    const long long next = (long long)threshold + (up ? thresholdStep : -thresholdStep);
    // A step past a bound stops on the bound, so repeated presses at the top keep returning
    // thresholdMax.
    return int(std::clamp<long long>(next, thresholdMin, thresholdMax));
}

SettingsModel SettingsModel::make(const Inputs& in) {
    SettingsModel m;
    m.watchEnabled = in.watchEnabled;
    // The status line and the picker button are set only while watching is on; otherwise they keep
    // their defaults.
    if (in.watchEnabled) {
        m.statusLine = watchStatusLine(in.matches, in.graceDeadline);
        m.showPickerButton = true;
    }
    m.keepScreenOn = in.keepScreenOn;
    m.lid = lidRow(in.lidSupportReady, in.lidSetup, in.lidOverride, in.lidSetupRemovable);
    // The refusal note goes only on the not-installed form; a ready or broken lid row ignores any
    // refusal text.
    if (m.lid.form == LidRow::Form::notInstalled && !in.lidSetupRefusal.isEmpty())
        m.lid.note = StayAwakeModel::refusalNote(in.lidSetupRefusal);

    // Without a battery, the battery row and the guardrail stay hidden. The stepper also needs the
    // guardrail to be on, while `guardrailEnabled` is copied either way so the switch keeps its
    // value.
    if (in.hasBattery) {
        m.batteryRowSymbol = batterySymbol(in.onAC);
        m.batteryRowText = batteryText(in.percent, in.onAC);
        m.showGuardrail = true;
        if (in.guardrailEnabled) m.threshold = thresholdStepper(in.threshold);
    }
    m.guardrailEnabled = in.guardrailEnabled;

    m.cloudText = cloudLine(in.cloudState, in.phone);
    m.cloudInk = cloudColor(in.cloudState);
    m.showGetIPhoneApp = in.phone != CloudSync::PhoneLink::connected;
    m.pairingText = pairingCaption(in.phone);
    // The widget row is set only while the cloud syncs; the disabled and error states leave it
    // empty.
    if (in.cloudState.isSyncing()) m.widgetLiveRow = widgetLive(in.live, in.phone);

    m.allInPlace = in.issues.empty();
    for (const SetupIssue& issue : in.issues) {
        PanelIssueRowModel row = PanelIssueRowModel::make(issue);
        // The window is already open, and it offers no way to hide an issue.
        if (row.action && row.action->kind == SetupIssue::Action::Case::openSettings) {
            row.action.reset();
            row.actionLabel.reset();
        }
        row.dismissible = false;
        m.issueRows.push_back(row);
    }

    m.launchAtLogin = in.launchAtLogin;
    m.showAnalytics = in.analyticsConfigured;
    m.counting = in.counting;
    // Details show only when analytics is configured and the details switch is on.
    m.showDetails = in.analyticsConfigured && in.detailsEnabled;
    m.sharing = in.sharing;
    m.browserTabsEnabled = in.browserTabsEnabled;
    m.browserTabsNote = in.browserTabsDenied ? Text{browserTabsBlocked, Ink::red}
                                             : Text{browserTabsAllowed, Ink::secondary};
    m.versionText = versionLine(in.version, in.isBeta, in.build);
    m.showCheckForUpdates = in.updaterEnabled;
    // Reads `m.cloudText`, so the cloud line must be computed before this; the mail's pairing line
    // then matches the line the form shows.
    m.mailURL = feedbackURL(in.supportAddress, in.version, in.build, in.systemLine, m.cloudText);
    return m;
}

SettingsModel::Inputs SettingsModel::inputs(const AppModel& model) {
    Inputs in;
    const AgentWatcher& watcher = model.watcher();
    in.watchEnabled = watcher.enabled();
    in.matches = watcher.matches();
    in.graceDeadline = watcher.graceDeadline();
    const AwakeEngine& engine = model.engine();
    in.keepScreenOn = engine.keepScreenOn();
    in.lidOverride = engine.lidOverride();
    in.lidSupportReady = engine.lidSupportReady();
    in.lidSetup = engine.lidSetup();
    in.lidSetupRemovable = PlatformFacts::lidSetupRemovable;
    in.lidSetupRefusal = engine.lidSetupRefusal();
    const BatteryMonitor& battery = model.battery();
    in.hasBattery = battery.hasBattery();
    in.percent = battery.percent();
    in.onAC = battery.onAC();
    in.guardrailEnabled = battery.guardrailEnabled();
    in.threshold = battery.threshold();
    // Without a cloud service, the three cloud inputs keep their Inputs defaults.
    if (const CloudSync* cloud = model.cloud()) {
        in.cloudState = cloud->state();
        in.phone = cloud->phone();
        in.live = cloud->widgetPusher().live();
    }
    in.issues = model.setup().issues(model, true);
    in.launchAtLogin = model.launchAtLogin();
    const Analytics& analytics = model.analytics();
    in.analyticsConfigured = analytics.isConfigured();
    in.counting = analytics.counting();
    in.detailsEnabled = analytics.detailsEnabled();
    in.sharing = analytics.isSharing();
    in.browserTabsEnabled = model.browserTabs().enabled();
    in.browserTabsDenied = model.browserTabs().denied();
    // The version, build and beta flag come from the updater's static values, not from the model.
    in.version = Updater::currentVersion();
    in.build = Updater::buildNumber();
    in.isBeta = Updater::isBeta();
    in.updaterEnabled = model.updater().enabled();
    in.supportAddress = SiteLinks::supportAddress();
    in.systemLine = Feedback::system(PlatformFacts::systemName());
    return in;
}
