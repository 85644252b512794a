// The settings window's texts and rules, worked out without a window.

#include "ui/settings/model/SettingsModel.h"
#include "app/SetupChecks.h"

#include <gtest/gtest.h>
#include <QUrlQuery>

namespace {

using Ink = SettingsModel::Ink;
using Form = SettingsModel::LidRow::Form;
using Lid = AwakeEngine::LidSetup;
using Phone = CloudSync::PhoneLink;

// Each case pairs the matched agent names and an optional grace deadline with the exact expected
// line. Names are joined with " · ", and no names reads "no agents running". The grace note
// "releasing the hold soon" is added only when nothing matches; with matches, a grace deadline
// leaves the line unchanged.
TEST(SettingsModel, WatchStatusLine) {
    // Two minutes ahead of now, so the deadline is still in the future when the model reads it.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(120);
    struct Case {
        QStringList matches;
        std::optional<QDateTime> grace;
        QString line;
    } cases[] = {
        {{"Claude Code", "Codex"}, std::nullopt, "watching Claude Code \u00B7 Codex"},
        {{"claude \u00B7 storefront"}, soon, "watching claude \u00B7 storefront"},
        {{}, std::nullopt, "no agents running"},
        {{}, soon, "no agents running \u00B7 releasing the hold soon"},
    };
    // The expected line is streamed after the check, so a failure names its case in the test
    // output.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsModel::watchStatusLine(c.matches, c.grace), c.line)
            << c.line.toStdString();
}

// The form comes from the first rule that holds. Working support (ready) gives Form::ready even
// over a broken setup. Otherwise a broken setup gives Form::broken. Anything else gives
// Form::notInstalled, even Lid::ready. The remove button needs both the ready form and a removable
// setup. Help text appears only for notInstalled, and the switch is on only when the form is
// ready.
TEST(SettingsModel, LidRowTakesTheFirstFormThatHolds) {
    struct Case {
        bool ready;
        Lid setup;
        bool removable;
        Form form;
        bool removeShown;
        QString help;
    } cases[] = {
        // Working support wins over a gallery's "broken".
        {true, Lid::broken, true, Form::ready, true, ""},
        {true, Lid::ready, false, Form::ready, false, ""},
        {false, Lid::broken, true, Form::broken, false, ""},
        {false, Lid::notInstalled, true, Form::notInstalled, false,
         "Asks the system to ignore the lid while the computer is kept awake; no password."},
        {false, Lid::ready, true, Form::notInstalled, false,
         "Asks the system to ignore the lid while the computer is kept awake; no password."},
    };
    for (const Case& c : cases) {
        // The third argument is true in every case here, so these cases never vary it.
        const auto row = SettingsModel::lidRow(c.ready, c.setup, true, c.removable);
        EXPECT_EQ(row.form, c.form);
        EXPECT_EQ(row.showRemoveSetup, c.removeShown);
        EXPECT_EQ(row.help, c.help);
        EXPECT_EQ(row.label, "Even with the lid closed");
        EXPECT_EQ(row.on, c.form == Form::ready);
    }
}

// A disabled state reads "Sync off: <reason>" and an error reads "Sync error: <reason>", both in
// secondary ink. While syncing, a connected phone reads "iPhone connected", and unknown or notSeen
// both read "No iPhone can link yet", all in okGreen. cloudColor takes only the state, so the
// phone never changes the colour.
TEST(SettingsModel, CloudLineAndColour) {
    using State = CloudSync::State;
    struct Case {
        State state;
        Phone phone;
        QString line;
        Ink ink;
    } cases[] = {
        {State::disabled("starting"), Phone::connected, "Sync off: starting", Ink::secondary},
        {State::error("offline"), Phone::unknown, "Sync error: offline", Ink::secondary},
        {State::syncing(), Phone::connected, "iPhone connected", Ink::okGreen},
        {State::syncing(), Phone::unknown, "No iPhone can link yet", Ink::okGreen},
        {State::syncing(), Phone::notSeen, "No iPhone can link yet", Ink::okGreen},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsModel::cloudLine(c.state, c.phone), c.line);
        EXPECT_EQ(SettingsModel::cloudColor(c.state), c.ink) << c.line.toStdString();
    }
    // The caption says how the phone reads this computer, and that none can link while none
    // has.
    const QString how = "The iPhone app reads this computer through a private cloud database. "
                        "Here that database is a file on this computer";
    // Unknown is treated like notSeen: both captions end ", so no phone can link yet." Only a
    // connected phone ends with a plain full stop.
    EXPECT_EQ(SettingsModel::pairingCaption(Phone::notSeen), how + ", so no phone can link yet.");
    EXPECT_EQ(SettingsModel::pairingCaption(Phone::unknown), how + ", so no phone can link yet.");
    EXPECT_EQ(SettingsModel::pairingCaption(Phone::connected), how + ".");
}

// Each pusher state maps to a title, an optional detail and an ink. A 403 is named as the relay
// refusing this computer's key. Other codes, such as 500 and 401, read "relay error <code>". Every
// failure is drawn in glow ink. Connecting and On carry no detail.
TEST(SettingsModel, WidgetLive) {
    // This sentence ends every failure's detail, as the detail strings below show.
    const QString still = "The widget still refreshes when iOS next wakes the app.";
    struct Case {
        WidgetPusher::Live live;
        SettingsModel::WidgetLive out;
    } cases[] = {
        {WidgetPusher::Refused{403},
         {"Widget live updates: relay refused this computer",
          "The relay answered 403 to this computer's key. " + still, Ink::glow}},
        {WidgetPusher::Refused{500},
         {"Widget live updates: relay error 500", "The relay answered HTTP 500. " + still,
          Ink::glow}},
        {WidgetPusher::Refused{401},
         {"Widget live updates: relay error 401", "The relay answered HTTP 401. " + still,
          Ink::glow}},
        {WidgetPusher::NoKey{"no record"},
         {"Widget live updates: off",
          "Couldn't get the relay key from the cloud store: no record. " + still, Ink::glow}},
        {WidgetPusher::NoRoute{"topic holds a control character"},
         {"Widget live updates: off",
          "widget-push.json was not used: topic holds a control character. " + still, Ink::glow}},
        // Nothing sent yet is never shown as a link being made: no phone may ever come.
        {WidgetPusher::Connecting{},
         {"Widget live updates: no push sent yet", std::nullopt, Ink::secondary}},
        {WidgetPusher::On{}, {"Widget live updates: on", std::nullopt, Ink::okGreen}},
        {WidgetPusher::Unreachable{},
         {"Widget live updates: relay unreachable", "No answer from the relay. " + still,
          Ink::glow}},
    };
    // With a connected phone, every state must give exactly its row above.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsModel::widgetLive(c.live, Phone::connected), c.out)
            << c.out.title.toStdString();

    // No phone linked, none can link here: no widget is refreshed, whatever the relay last
    // said, and never "on". A hand-written route that was refused is still named.
    const SettingsModel::WidgetLive untilLinked{"Widget live updates: off until an iPhone links",
                                                std::nullopt, Ink::secondary};
    // With no linked phone, every state collapses to the same "off until an iPhone links" row. The
    // one exception is NoRoute: it keeps its title and reason but drops the trailing sentence
    // about iOS refreshing the widget.
    for (const Case& c : cases) {
        for (Phone phone : {Phone::unknown, Phone::notSeen}) {
            const SettingsModel::WidgetLive row = SettingsModel::widgetLive(c.live, phone);
            if (std::holds_alternative<WidgetPusher::NoRoute>(c.live))
                EXPECT_EQ(row, (SettingsModel::WidgetLive{
                                   "Widget live updates: off",
                                   "widget-push.json was not used: topic holds a control "
                                   "character.",
                                   Ink::glow}));
            else
                EXPECT_EQ(row, untilLinked) << c.out.title.toStdString();
        }
    }
}

// A beta appends " Beta (build N)". A release shows the version alone and ignores the build.
TEST(SettingsModel, VersionLine) {
    EXPECT_EQ(SettingsModel::versionLine("1.4.0", false, "212"), "Version 1.4.0");
    EXPECT_EQ(SettingsModel::versionLine("1.4.0", true, "212"), "Version 1.4.0 Beta (build 212)");
}

// The fully encoded form pins every escape. Spaces become %20, the comma %2C, the question mark
// %3F, newlines %0A, brackets %28 and %29, and colons %3A. The decoded body then pins the layout:
// the prompt, two blank lines, "---", the app with its build, the system line, and "Pairing: "
// followed by the cloud line.
TEST(SettingsModel, FeedbackURLIsExact) {
    const QUrl url = SettingsModel::feedbackURL("support@tolvenor.app", "1.4.0", "212",
                                                "Debian 12.0.0", "Sync error: offline");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(),
              "mailto:support@tolvenor.app?subject=Tolvenor%20feedback&body=What%20happened%2C%20"
              "or%20what%20would%20you%20like%20to%20see%3F%0A%0A%0A---%0ATolvenor%201.4.0%20"
              "%28212%29%0ADebian%2012.0.0%0APairing%3A%20Sync%20error%3A%20offline");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
              "What happened, or what would you like to see?\n\n\n---\nTolvenor 1.4.0 (212)\n"
              "Debian 12.0.0\nPairing: Sync error: offline");
}

// The error carries &, #, ?, +, ; and %. All of them must end up percent-encoded inside the body,
// so the query still decodes to exactly subject then body, with no fragment.
TEST(SettingsModel, AnOutsideTextCannotChangeTheMailQuery) {
    // A sync error comes from outside; its delimiters stay inside the body.
    const QString error = "x&subject=spoof#frag?cc=evil@example.com+1;%41 100%";
    const QUrl url = SettingsModel::feedbackURL("support@tolvenor.app", "1.4.0", "212",
                                                "Debian 12.0.0", "Sync error: " + error);
    ASSERT_TRUE(url.isValid());
    EXPECT_FALSE(url.hasFragment());
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "subject");
    EXPECT_EQ(items[0].second, "Tolvenor feedback");
    EXPECT_EQ(items[1].first, "body");
    EXPECT_TRUE(items[1].second.endsWith("\nPairing: Sync error: " + error));
    // The text after "body=" is searched for each raw delimiter. Finding none shows that each one
    // was escaped rather than passed through.
    for (const char* raw : {"+", ";", "#", "&subject", "?cc"})
        EXPECT_FALSE(url.query(QUrl::FullyEncoded).section("body=", 1).contains(raw)) << raw;
}

// An empty address yields a bare "mailto:" with no query, so the version and pairing details are
// dropped.
TEST(SettingsModel, FeedbackFallsBackToThePlainAddress) {
    // An address that is no valid mail path gives the bare link, without subject or body.
    const QUrl url = SettingsModel::feedbackURL("", "1.4.0", "212", "Debian 12.0.0", "x");
    EXPECT_EQ(url.toString(), "mailto:");
    EXPECT_FALSE(url.hasQuery());
}

// The threshold steps by 5 within 10 to 50. For example, 20 goes up to 25 or down to 15. At an
// edge the matching flag turns false. A stored value outside the range is labelled verbatim, but
// any step is brought into range: from 99 both steps give 50, and from 3 both give 10. From 12, up
// gives 17 and down gives 7, which becomes 10. The int extremes expect 50 and 10, so a step there
// must not wrap around.
TEST(SettingsModel, ThresholdStepper) {
    struct Case {
        int stored;
        QString label;
        bool up, down;
        int afterUp, afterDown;
    } cases[] = {
        {20, "Sleep below 20%", true, true, 25, 15},
        {10, "Sleep below 10%", true, false, 15, 10},
        {50, "Sleep below 50%", false, true, 50, 45},
        // Stored out of range: shown as stored, every write brought into range.
        {99, "Sleep below 99%", false, true, 50, 50},
        {3, "Sleep below 3%", true, false, 10, 10},
        {12, "Sleep below 12%", true, true, 17, 10},
        {INT_MAX, "Sleep below 2147483647%", false, true, 50, 50},
        {INT_MIN, "Sleep below -2147483648%", true, false, 10, 10},
    };
    for (const Case& c : cases) {
        const auto s = SettingsModel::thresholdStepper(c.stored);
        EXPECT_EQ(s.label, c.label);
        EXPECT_EQ(s.canIncrement, c.up) << c.stored;
        EXPECT_EQ(s.canDecrement, c.down) << c.stored;
        EXPECT_EQ(SettingsModel::steppedThreshold(c.stored, true), c.afterUp) << c.stored;
        EXPECT_EQ(SettingsModel::steppedThreshold(c.stored, false), c.afterDown) << c.stored;
    }
}

// make turns one Inputs value into every visible row. Three passes change the inputs and rebuild
// the model each time.
TEST(SettingsModel, WhatIsShownFollowsTheState) {
    SettingsModel::Inputs in;
    in.version = "1.4.0";
    in.build = "212";
    in.supportAddress = "support@tolvenor.app";

    // A desktop without a battery, not watching, not syncing, nothing wrong.
    in.watchEnabled = false;
    // First pass: the defaults with three strings set, and watching off. The status line and
    // picker button are absent, there is no battery row, guardrail or threshold, and there is no
    // widget row without a sync.
    SettingsModel m = SettingsModel::make(in);
    EXPECT_FALSE(m.statusLine);
    EXPECT_FALSE(m.showPickerButton);
    EXPECT_FALSE(m.batteryRowSymbol);
    EXPECT_FALSE(m.showGuardrail);
    EXPECT_FALSE(m.threshold);
    EXPECT_EQ(m.lid.form, Form::notInstalled); // the lid row shows on every machine
    EXPECT_FALSE(m.widgetLiveRow);
    // No phone is linked, so the get-app button shows. With no issues, "all in place" holds.
    EXPECT_TRUE(m.showGetIPhoneApp);
    EXPECT_TRUE(m.allInPlace);
    EXPECT_TRUE(m.issueRows.empty());
    EXPECT_FALSE(m.showAnalytics);
    EXPECT_FALSE(m.showCheckForUpdates);
    // Secondary ink while browser tabs are not denied.
    EXPECT_EQ(m.browserTabsNote.ink, Ink::secondary);
    EXPECT_EQ(m.versionText, "Version 1.4.0");

    // A laptop on battery, guardrail off, watching with two agents, syncing with a phone.
    in.watchEnabled = true;
    // Second pass: two agents, a laptop at 84% running on battery, a syncing cloud with a
    // connected phone, and a pushing widget.
    in.matches = {"Claude Code", "Codex"};
    in.hasBattery = true;
    in.percent = 84;
    in.onAC = false;
    in.guardrailEnabled = false;
    in.cloudState = CloudSync::State::syncing();
    in.phone = CloudSync::PhoneLink::connected;
    in.live = WidgetPusher::On{};
    in.browserTabsDenied = true;
    in.updaterEnabled = true;
    in.analyticsConfigured = true;
    in.detailsEnabled = true;
    m = SettingsModel::make(in);
    EXPECT_EQ(m.statusLine, "watching Claude Code \u00B7 Codex");
    EXPECT_TRUE(m.showPickerButton);
    // At 84% on battery the symbol is battery.75percent, and the text is "84% · on battery".
    EXPECT_EQ(m.batteryRowSymbol, "battery.75percent");
    EXPECT_EQ(m.batteryRowText, "84% \u00B7 on battery");
    EXPECT_TRUE(m.showGuardrail);
    // The guardrail row shows because there is a battery. The stepper stays hidden while the
    // guardrail is off.
    EXPECT_FALSE(m.threshold);
    // A linked phone hides the get-app button, and the widget row appears.
    EXPECT_FALSE(m.showGetIPhoneApp);
    ASSERT_TRUE(m.widgetLiveRow);
    EXPECT_EQ(m.widgetLiveRow->title, "Widget live updates: on");
    EXPECT_EQ(m.browserTabsNote.text, SettingsModel::browserTabsBlocked);
    // Denied browser tabs turn the note red and give it the blocked text.
    EXPECT_EQ(m.browserTabsNote.ink, Ink::red);
    EXPECT_TRUE(m.showCheckForUpdates);
    EXPECT_TRUE(m.showAnalytics);
    EXPECT_TRUE(m.showDetails);

    // Guardrail on: the stepper at the stored value; on the charger.
    in.guardrailEnabled = true;
    in.onAC = true;
    m = SettingsModel::make(in);
    ASSERT_TRUE(m.threshold);
    EXPECT_EQ(m.threshold->label, "Sleep below 20%");
    EXPECT_EQ(m.batteryRowSymbol, "battery.100percent.bolt");
    EXPECT_EQ(m.batteryRowText, "84% \u00B7 power adapter");
}

// An urgent issue is drawn in alert colour and a non-urgent one in glow. The settings-opening
// action is dropped entirely, both its label and its action, because these rows already sit in the
// settings. Other actions keep their labels. No row is dismissible here, even one whose issue
// allows it.
TEST(SettingsModel, IssueRowsNeverOfferToOpenSettingsOrToHide) {
    SettingsModel::Inputs in;
    SetupIssue guardrail = SetupChecks::make(SetupIssue::Kind::guardrail, 20);
    guardrail.action = {
        {"Change limit\u2026", SetupIssue::Action::of(SetupIssue::Action::Case::openSettings)}};
    guardrail.urgent = true;
    SetupIssue hooks = SetupChecks::make(SetupIssue::Kind::agentHooks);
    hooks.action = {
        {"Set Up", SetupIssue::Action::of(SetupIssue::Action::Case::installAgentHooks)}};
    hooks.dismissible = true;
    in.issues = {guardrail, hooks};
    const SettingsModel m = SettingsModel::make(in);
    // Any listed issue clears "all in place".
    EXPECT_FALSE(m.allInPlace);
    ASSERT_EQ(m.issueRows.size(), 2u);
    EXPECT_EQ(m.issueRows[0].symbolColor, PaletteColor::alert);
    EXPECT_FALSE(m.issueRows[0].actionLabel);
    EXPECT_FALSE(m.issueRows[0].action);
    EXPECT_EQ(m.issueRows[1].symbolColor, PaletteColor::glow);
    EXPECT_EQ(m.issueRows[1].actionLabel, "Set Up");
    EXPECT_FALSE(m.issueRows[1].dismissible);
}

} // namespace
