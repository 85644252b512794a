// What a person reads is true on this system: no text they can reach calls the computer a Mac,
// names macOS, a menu bar, a spyglass, Finder, an iCloud account or System Settings. The table
// covers the texts the models make (tray tool tips, notifications, setup issues, onboarding,
// settings, the panel's rows) and every text shown in the gallery's states, read off the views
// as built. The uses that stay are listed below, each with why.

#include "app/MenuBarIcon.h"
#include "app/SetupChecks.h"
#include "awake/Notifier.h"
#include "gallery/StateGallery.h"
#include "GalleryRig.h"
#include "platform/fake/FakeLocalNotifications.h"
#include "ui/onboarding/model/DoneStepModel.h"
#include "ui/onboarding/model/IPhoneStepModel.h"
#include "ui/onboarding/model/LidStepModel.h"
#include "ui/onboarding/model/StayAwakeStepModel.h"
#include "ui/onboarding/model/WelcomeStepModel.h"
#include "ui/panel/model/AnalyticsLogModel.h"
#include "ui/panel/model/PanelAttentionModel.h"
#include "ui/panel/model/PanelJobRowModel.h"
#include "ui/panel/model/PanelPhoneRowModel.h"
#include "ui/panel/model/PanelTab.h"
#include "ui/panel/model/StayAwakeModel.h"
#include "ui/panel/model/ThisMac.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelParagraph.h"
#include "ui/settings/model/AgentHooksRowModel.h"
#include "ui/settings/model/SettingsModel.h"
#include "ui/window/model/MainWindowModel.h"
#include "ui/window/model/WindowNowModel.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <set>

namespace {

using Kind = SetupIssue::Kind;
using Phone = CloudSync::PhoneLink;

// Words that are false here, each with the pattern that finds it. "Mac" is matched as a word
// and with its case, so identifiers ("mac-status") and other words ("machine") pass.
struct FalseWord {
    const char* name;
    QRegularExpression pattern;
};
const std::vector<FalseWord>& falseWords() {
    static const std::vector<FalseWord> words = {
        {"Mac", QRegularExpression(QStringLiteral("\\bMac(Book)?\\b"))},
        {"macOS",
         QRegularExpression(QStringLiteral("macOS"), QRegularExpression::CaseInsensitiveOption)},
        {"menu bar", QRegularExpression(QStringLiteral("menu ?bar"),
                                        QRegularExpression::CaseInsensitiveOption)},
        {"spyglass",
         QRegularExpression(QStringLiteral("spyglass"), QRegularExpression::CaseInsensitiveOption)},
        {"Finder", QRegularExpression(QStringLiteral("\\bFinder\\b"))},
        {"iCloud account", QRegularExpression(QStringLiteral("iCloud account"),
                                              QRegularExpression::CaseInsensitiveOption)},
        {"System Settings", QRegularExpression(QStringLiteral("System Settings"))},
    };
    return words;
}

// Names of machines, not words for this one: the gallery's sample machines are named as their
// owners named them ("Mirel's Mac mini"), and a machine's kind comes from its firmware, which
// names Apple models on Apple hardware. They are taken out before the words are looked for.
const QStringList kMachineNames = {
    QStringLiteral("Mirel\u2019s Mac mini"),
    QStringLiteral("Mirel's Mac mini"),
    QStringLiteral("Mac mini"),
    QStringLiteral("MacBook Pro"),
    QStringLiteral("Mac Studio"),
};

// The false word in `text`, if any.
std::optional<QString> falseWordIn(QString text) {
    for (const QString& name : kMachineNames)
        text.remove(name);
    for (const FalseWord& w : falseWords())
        if (text.contains(w.pattern)) return QString::fromLatin1(w.name);
    return std::nullopt;
}

struct Source {
    QString where;
    QString text;
};

void add(std::vector<Source>& out, const QString& where, const QString& text) {
    if (!text.isEmpty()) out.push_back({where, text});
}

// Setup issues that cannot come about here: the cloud store is a file on this computer, so it
// always answers "available" and every build may use it. Their texts speak of iCloud and the
// home system's settings, which is what they would be about.
const std::set<Kind> kUnreachableIssues = {Kind::iCloudSignedOut, Kind::iCloudRestricted,
                                           Kind::iCloudNeedsAttention, Kind::unsignedBuild};

std::vector<Source> modelTexts() {
    std::vector<Source> s;
    for (auto state : {MenuBarIcon::State::quiet, MenuBarIcon::State::working,
                       MenuBarIcon::State::needsYou, MenuBarIcon::State::broken})
        add(s, "tray tool tip", MenuBarIcon::accessibilityText(state));

    // Notifications, as they are shown and sent.
    {
        platform::FakeLocalNotifications local(true);
        platform::LocalNotifications::install(&local);
        Notifier notifier;
        std::vector<std::pair<QString, QString>> sent;
        notifier.setCloudEventSink(
            [&](const QString& t, const QString& b, const QString&) { sent.emplace_back(t, b); });
        notifier.agentsFinished({"claude"}, 600, 12.5, 71);
        notifier.guardrailTripped(20);
        notifier.runningHot(true, 96, Notifier::Culprit{"node", 340});
        notifier.runningHot(true, std::nullopt, std::nullopt);
        platform::LocalNotifications::install(nullptr);
        EXPECT_EQ(sent.size(), 4u);
        for (const auto& [title, body] : sent) {
            add(s, "notification title", title);
            add(s, "notification body", body);
        }
    }

    // Every setup issue, the cloud store's with the reason the store gives.
    const QString storeReason =
        QStringLiteral("cannot open the cloud store /home/a/.local/share/Tolvenor/"
                       "iCloud.app.tolvenor.sqlite: the file is read-only");
    for (Kind kind : SetupIssue::allKinds) {
        if (kUnreachableIssues.count(kind)) continue;
        const SetupIssue issue = SetupChecks::make(kind, 20, storeReason);
        add(s, "setup issue " + SetupIssue::rawValue(kind), issue.title);
        add(s, "setup issue " + SetupIssue::rawValue(kind), issue.detail);
    }

    // The onboarding, with a tray and without one.
    for (bool inTray : {true, false}) {
        const WelcomeStepModel welcome = WelcomeStepModel::make(inTray, true);
        add(s, "welcome", welcome.header.lead);
        add(s, "welcome", welcome.hint);
        for (auto mode : {Onboarding::AwakeMode::automatic, Onboarding::AwakeMode::always,
                          Onboarding::AwakeMode::off}) {
            const StayAwakeStepModel stay = StayAwakeStepModel::make(mode, inTray);
            add(s, "stay-awake step", stay.header.lead);
            for (const auto& o : stay.options)
                add(s, "stay-awake option", o.title + u' ' + o.detail);
            for (Phone phone : {Phone::unknown, Phone::notSeen, Phone::connected})
                for (bool battery : {false, true}) {
                    const DoneStepModel done = DoneStepModel::make(
                        mode, battery, AwakeEngine::LidSetup::broken, phone, inTray);
                    add(s, "done step", done.header.lead);
                    for (const auto& r : done.rows)
                        add(s, "done row", r.title + u' ' + r.value);
                }
        }
        for (auto setup : {AwakeEngine::LidSetup::notInstalled, AwakeEngine::LidSetup::ready,
                           AwakeEngine::LidSetup::broken}) {
            const LidStepModel lid = LidStepModel::make(setup, inTray);
            add(s, "lid step", lid.header.lead);
            for (const auto& p : lid.points)
                add(s, "lid point", p.text);
            if (lid.status) add(s, "lid status", lid.status->text);
        }
    }
    for (Phone phone : {Phone::unknown, Phone::notSeen, Phone::connected}) {
        const IPhoneStepModel step = IPhoneStepModel::make(phone, {}, false);
        for (const QString& t :
             {step.header.title, step.header.lead, step.note, step.scanText, step.lineText})
            add(s, "iPhone step", t);
        // "Send via AirDrop" is not shown here (`showShare` is false).
        EXPECT_FALSE(step.showShare);
    }

    // Settings. The browser tabs' notes (SettingsModel::browserTabsAllowed and ...Blocked) are
    // left out: their switch is not shown here, since no browser lets its tabs be read.
    for (const QString& t :
         {SettingsModel::heatCaption, SettingsModel::pairingCaption(Phone::notSeen),
          SettingsModel::pairingCaption(Phone::connected), SettingsModel::allInPlaceText,
          SettingsModel::permissionsCaption})
        add(s, "settings caption", t);
    for (auto setup : {AwakeEngine::LidSetup::notInstalled, AwakeEngine::LidSetup::broken})
        add(s, "settings lid row", SettingsModel::lidRow(false, setup, true, false).help);
    for (const auto& state : {CloudSync::State::syncing(), CloudSync::State::error(storeReason)})
        for (Phone phone : {Phone::unknown, Phone::notSeen, Phone::connected}) {
            add(s, "settings iPhone line", SettingsModel::cloudLine(state, phone));
            add(s, "phone row", PanelPhoneRowModel::make(state, phone).text);
            add(s, "phone row", PanelPhoneRowModel::make(state, phone).toolTip);
        }
    for (const WidgetPusher::Live& live : std::vector<WidgetPusher::Live>{
             WidgetPusher::Refused{403}, WidgetPusher::NoKey{"none"}, WidgetPusher::Connecting{},
             WidgetPusher::On{}, WidgetPusher::Unreachable{}, WidgetPusher::NoRoute{"bad"}}) {
        for (Phone phone : {Phone::unknown, Phone::connected}) {
            const auto row = SettingsModel::widgetLive(live, phone);
            add(s, "widget live row", row.title + u' ' + row.detail.value_or(QString()));
        }
    }
    for (const auto& status :
         {AgentHooks::Status{{"claude", AgentHooks::Absent{}}, {"codex", AgentHooks::Absent{}}},
          AgentHooks::Status{{"claude", AgentHooks::NotInstalled{}},
                             {"codex", AgentHooks::Installed{}}}}) {
        add(s, "agent hooks row", AgentHooksRowModel::line(status));
        add(s, "agent hooks row", AgentHooksRowModel::setUpHint(status, {}).value_or(QString()));
    }
    add(s, "agent hooks row", AgentHooksRowModel::explanation);
    add(s, "agent hooks row", AgentHooksRowModel::readingLine);

    // The panel and the window.
    for (PanelTab tab : allPanelTabs) {
        add(s, "tab title", panelTabTitle(tab));
        add(s, "window title", MainWindowModel::titleFor(tab));
    }
    add(s, "attention card", PanelAttentionModel::moreIssues(2)->help);
    add(s, "machine name without a host name", ThisMac::cleanName(QString()));
    add(s, "job row", PanelJobRowModel().revealHelp);
    add(s, "stay awake", StayAwakeModel().setUpHelp);
    add(s, "analytics log", AnalyticsLogModel().caption);
    add(s, "main window", WindowNowModel().readingText);
    // Left out, since they cannot be reached here: the explanations' notes and "Can you quit
    // it?" (ExplanationCopy), shown only with an answer of the on-device model, which this
    // system does not have; the prompts that model would be given; the self-test's component
    // names ("menu bar icon"), which name parts of the program, not this computer.
    return s;
}

// Gallery states that cannot come about here, with why.
const QSet<QString> kUnreachableStates = {
    // The cloud store always answers "available", and every build may use it.
    QStringLiteral("permissions/icloud-signed-out"),
    QStringLiteral("permissions/icloud-restricted"),
    QStringLiteral("permissions/icloud-needs-attention"),
    QStringLiteral("permissions/unsigned-build"),
    QStringLiteral("onboarding/iphone-no-icloud"),
};

// Texts the gallery shows as sample data, not as the program's words: the sample machine's
// running programs, named as that machine names them.
const QSet<QString> kSampleData = {QStringLiteral("Finder"), QStringLiteral("System Settings")};

// Every text a view shows, with its tool tips and accessible names, from the visible widgets.
QStringList textsOf(QWidget* view) {
    QStringList out;
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(view)) continue;
        if (auto* l = qobject_cast<PanelLabel*>(w)) out << l->text();
        if (auto* p = qobject_cast<PanelParagraph*>(w)) out << p->text();
        if (auto* q = qobject_cast<QLabel*>(w)) out << q->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
        out << w->toolTip() << w->accessibleName() << w->windowTitle();
    }
    out.removeAll(QString());
    return out;
}

} // namespace

TEST(WordsOnThisSystem, TheWordsThatFindAFalseTextFindIt) {
    // The check itself: each word is found, and the names and words that are not false pass.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"Keeping this Mac awake", "Mac"},
        {"Closing a MacBook's lid", "Mac"},
        {"macOS is slowing the CPU", "macOS"},
        {"It lives in the menu bar.", "menu bar"},
        {"Click the spyglass", "spyglass"},
        {"Show in Finder", "Finder"},
        {"Sign in to the same iCloud account", "iCloud account"},
        {"System Settings > Privacy", "System Settings"},
        {"Mirel\u2019s Mac mini: calm", std::nullopt},
        {"MacBook Pro", std::nullopt},
        {"mac-status-1 on this machine", std::nullopt},
        {"Keeping this computer awake", std::nullopt},
    };
    for (const auto& [text, word] : cases)
        EXPECT_EQ(falseWordIn(text), word) << text.toStdString();
}

TEST(WordsOnThisSystem, TheModelsSayWhatIsTrueHere) {
    const std::vector<Source> sources = modelTexts();
    EXPECT_GT(sources.size(), 100u);
    for (const Source& s : sources)
        if (const auto word = falseWordIn(s.text))
            ADD_FAILURE() << s.where.toStdString() << ": \"" << s.text.toStdString() << "\" says "
                          << word->toStdString();
}

TEST(WordsOnThisSystem, EveryGalleryStateShowsWhatIsTrueHere) {
    GalleryRig rig;
    StateGallery::registerStandardViews();
    int checked = 0;
    for (const GalleryState& state : StateGallery::states()) {
        const QString id = state.group + u'/' + state.state;
        if (kUnreachableStates.contains(id)) continue;
        SCOPED_TRACE(id.toStdString());
        state.apply(*rig.model);
        const std::unique_ptr<QWidget> view = state.view(*rig.model);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(StateGallery::png(view.get(), false));
        for (const QString& text : textsOf(view.get())) {
            if (kSampleData.contains(text)) continue;
            if (const auto word = falseWordIn(text))
                ADD_FAILURE() << id.toStdString() << ": \"" << text.toStdString() << "\" says "
                              << word->toStdString();
        }
        ++checked;
    }
    EXPECT_EQ(checked, int(StateGallery::states().size()) - int(kUnreachableStates.size()));
}
