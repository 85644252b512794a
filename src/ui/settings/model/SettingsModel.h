#pragma once
// Everything the settings window shows, worked out from the services' current state: every
// text, colour, visibility and enabled flag of its six sections. The window only lays it out
// and sends the person's changes straight to the services; nothing here keeps a setting.

#include "app/SetupIssue.h"
#include "awake/AwakeEngine.h"
#include "cloud/CloudSync.h"
#include "cloud/WidgetPusher.h"
#include "ui/panel/model/PanelIssueRowModel.h"

#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

class AppModel;

struct SettingsModel {
    // The colour a text or symbol is drawn in.
    enum class Ink { primary, secondary, red, okGreen, glow, alert, link };

    // What the window is built from, read from the model's services.
    struct Inputs {
        // Stay awake
        bool watchEnabled = true;
        QStringList matches;
        std::optional<QDateTime> graceDeadline;
        bool keepScreenOn = false;
        bool lidOverride = false;
        bool lidSupportReady = false;
        AwakeEngine::LidSetup lidSetup = AwakeEngine::LidSetup::notInstalled;
        bool lidSetupRemovable = true;
        QString lidSetupRefusal; // why the last "Set up…" gave no lid-closed mode
        // Battery and heat
        bool hasBattery = false;
        int percent = 100;
        bool onAC = true;
        bool guardrailEnabled = true;
        int threshold = 20;
        // iPhone
        CloudSync::State cloudState = CloudSync::State::disabled(QStringLiteral("starting"));
        CloudSync::PhoneLink phone = CloudSync::PhoneLink::unknown;
        WidgetPusher::Live live = WidgetPusher::Connecting{};
        // Permissions: every issue, dismissed ones too
        std::vector<SetupIssue> issues;
        // General
        bool launchAtLogin = false;
        bool analyticsConfigured = false;
        bool counting = false;
        bool detailsEnabled = false;
        bool sharing = false;
        bool browserTabsEnabled = false;
        bool browserTabsDenied = false;
        QString version;
        QString build;
        bool isBeta = false;
        bool updaterEnabled = false;
        QString supportAddress;
        QString systemLine; // the running system and its version ("Debian 12.0.0")
    };

    struct Text {
        QString text;
        Ink ink = Ink::primary;
        bool operator==(const Text&) const = default;
    };

    // The lid-closed row: a switch once the mode works, else a set-up (or repair) row.
    struct LidRow {
        enum class Form { ready, broken, notInstalled };
        Form form = Form::notInstalled;
        QString label = QStringLiteral("Even with the lid closed");
        bool on = false;              // ready: the switch
        bool showRemoveSetup = false; // ready: "Remove Lid Setup…"
        QString removeSetupLabel = QStringLiteral("Remove Lid Setup\u2026");
        QString removeSetupHelp =
            QStringLiteral("Takes out the admin rule; asks for your password.");
        QString help; // the tooltip of the whole row (not installed only)
        // Not installed: what "Set up…" asked and why it could not be done, once it failed.
        std::optional<QString> note;
        bool operator==(const LidRow&) const = default;
    };

    // The health of the widget refresh: a title, an optional detail and a colour.
    struct WidgetLive {
        QString title;
        std::optional<QString> detail;
        Ink ink = Ink::secondary;
        bool operator==(const WidgetLive&) const = default;
    };

    // A stepper's label and whether each of its arrows can move.
    struct Stepper {
        QString label;
        int value = 20;
        bool canIncrement = true;
        bool canDecrement = true;
        bool operator==(const Stepper&) const = default;
    };

    // Stay awake
    bool watchEnabled = true;
    std::optional<QString> statusLine; // only while watching
    bool showPickerButton = false;
    bool keepScreenOn = false;
    LidRow lid;
    // Battery and heat
    std::optional<QString> batteryRowSymbol; // the battery row, only with a battery
    QString batteryRowText;
    bool showGuardrail = false;
    bool guardrailEnabled = true;
    std::optional<Stepper> threshold; // only with a battery and the guardrail on
    // iPhone
    QString cloudText;
    Ink cloudInk = Ink::secondary;
    bool showGetIPhoneApp = true;
    std::optional<WidgetLive> widgetLiveRow; // only while syncing
    QString pairingText;                     // the section's caption
    // Permissions
    bool allInPlace = false;
    std::vector<PanelIssueRowModel> issueRows;
    // General
    bool launchAtLogin = false;
    bool showAnalytics = false;
    bool counting = false;
    bool showDetails = false;
    bool sharing = false;
    bool browserTabsEnabled = false;
    Text browserTabsNote;
    // No browser here lets another program read its tabs, so the switch would do nothing: the
    // row is not shown.
    bool showBrowserTabs = false;
    QString versionText;
    bool showCheckForUpdates = false;
    QUrl mailURL;

    bool operator==(const SettingsModel&) const = default;

    static SettingsModel make(const Inputs& in);
    static Inputs inputs(const AppModel& model);
    static SettingsModel make(const AppModel& model) { return make(inputs(model)); }

    // "watching " and the matches joined by " · "; else "no agents running", with
    // " · releasing the hold soon" during the grace period.
    static QString watchStatusLine(const QStringList& matches,
                                   const std::optional<QDateTime>& graceDeadline);
    // The first of ready, broken and not installed that holds.
    static LidRow lidRow(bool lidSupportReady, AwakeEngine::LidSetup setup, bool lidOverride,
                         bool setupRemovable);
    static QString cloudLine(const CloudSync::State& state, CloudSync::PhoneLink phone);
    static Ink cloudColor(const CloudSync::State& state);
    // The widget refresh row for the pusher's health; while no phone is linked, that nothing is
    // refreshed until one links (or why a hand-written route was not used).
    static WidgetLive widgetLive(const WidgetPusher::Live& live, CloudSync::PhoneLink phone);
    // "Version 1.4.0", or "Version 1.4.0 Beta (build 212)" in a beta.
    static QString versionLine(const QString& version, bool isBeta, const QString& build);
    // A new message to `address` with the subject and the body of the feedback mail; the bare
    // "mailto:" address when the parts make no valid address.
    static QUrl feedbackURL(const QString& address, const QString& version, const QString& build,
                            const QString& systemLine, const QString& cloudLine);
    // The symbol and text of the battery row ("84% · on battery").
    static QString batterySymbol(bool onAC);
    static QString batteryText(int percent, bool onAC);

    // The guardrail threshold's range and step; every value written is brought into range.
    static constexpr int thresholdMin = 10;
    static constexpr int thresholdMax = 50;
    static constexpr int thresholdStep = 5;
    static int clampThreshold(int percent);
    // The stepper over a stored threshold, which is shown as stored even out of range.
    static Stepper thresholdStepper(int threshold);
    // The value one step up (`up`) or down from `threshold`, in range.
    static int steppedThreshold(int threshold, bool up);

    // The symbols drawn beside the phone line, the widget refresh row, the all-clear label and
    // the feedback link.
    static const QString iPhoneSymbol;
    static const QString widgetLiveSymbol;
    static const QString allInPlaceSymbol;
    static const QString feedbackSymbol;

    // Fixed texts.
    static const QString heatCaption;
    // How the phone reads this computer; while no phone is linked, also that none can link.
    static QString pairingCaption(CloudSync::PhoneLink phone);
    static const QString allInPlaceText;
    static const QString permissionsCaption;
    static const QString browserTabsAllowed;
    static const QString browserTabsBlocked;
};
