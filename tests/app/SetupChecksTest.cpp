// Setup checks: which issues are listed and in what order, their texts and buttons, the
// person's dismissals, the fixes and the refresh.

#include "app/SetupChecks.h"
#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "app/SettingsPane.h"
#include "app/Updater.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeLocalNotifications.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeSoftwareUpdate.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/SQLiteCloudStore.h"
#include "platform/Runtime.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <sys/stat.h>

using Kind = SetupIssue::Kind;
using Action = SetupIssue::Action;
using Cloud = SetupChecks::Cloud;
using Notif = SetupChecks::NotificationStatus;
using Login = SetupChecks::LoginItemStatus;
using Lid = AwakeEngine::LidSetup;

namespace {

// Maps issues to their raw-value names, keeping their order, so tests can compare both the set of
// issues and their order as plain strings.
QStringList kinds(const std::vector<SetupIssue>& issues) {
    QStringList out;
    for (const SetupIssue& issue : issues)
        out << SetupIssue::rawValue(issue.kind);
    return out;
}

// Returns the first issue of that kind, or nullptr if there is none. The pointer is only good
// while that vector lives.
const SetupIssue* find(const std::vector<SetupIssue>& issues, Kind kind) {
    for (const SetupIssue& issue : issues)
        if (issue.kind == kind) return &issue;
    return nullptr;
}

// Nothing wrong: the app starts at login and every other input is quiet.
SetupChecks::Inputs healthy() {
    // Only launchAtLogin is set; every other input keeps the default that SetupChecks::Inputs
    // gives it.
    SetupChecks::Inputs in;
    in.launchAtLogin = true;
    return in;
}

// Builds a Cloud with entitlement first; by default it is entitled and has no sync error, so only
// the account status varies.
Cloud cloud(std::optional<Cloud::Account> account, std::optional<QString> error = {},
            bool entitled = true) {
    return Cloud{entitled, account, std::move(error)};
}

// Installs the fakes as the platform services for each test and removes them again in the
// destructor. The destructor also resets Runtime::inert and the Bundle overrides, which some tests
// change, so no global state leaks into the next test.
class SetupChecksTest : public ::testing::Test {
protected:
    SetupChecksTest() {
        platform::LoginItem::install(&login);
        platform::Workspace::install(&workspace);
        platform::LocalNotifications::install(&notifications);
        platform::SoftwareUpdate::install(&update);
    }
    ~SetupChecksTest() override {
        Runtime::inert = false;
        Bundle::setOverridesForTesting(std::nullopt);
        platform::SoftwareUpdate::install(nullptr);
        platform::LocalNotifications::install(nullptr);
        platform::Workspace::install(nullptr);
        platform::LoginItem::install(nullptr);
    }

    // An in-memory store, so dismissals made in most tests never touch a file.
    platform::MemoryDefaults defaults;
    platform::FakeLoginItem login;
    platform::FakeWorkspace workspace{false};
    platform::FakeLocalNotifications notifications{true};
    platform::FakeSoftwareUpdate update;
};

} // namespace

// Each case starts from healthy(), applies its change, and sets the notification and login-item
// readings. The expected list fixes both which issues appear and their order.
TEST_F(SetupChecksTest, IssueListFollowsTheRules) {
    struct Case {
        const char* name;
        std::function<void(SetupChecks::Inputs&)> change;
        std::optional<Notif> notifications;
        Login loginItem;
        QStringList expect;
    } cases[] = {
        {"nothing wrong", [](auto&) {}, Notif::authorized, Login::enabled, {}},
        {"guardrail, then notifications",
         [](auto& in) {
             // Guardrail, denied notifications and an unregistered login item together; the result
             // lists them as guardrail, notifications, launchAtLogin whatever order the inputs are
             // set in.
             in.guardrailBlocked = true;
             in.launchAtLogin = false;
         },
         Notif::denied,
         Login::notRegistered,
         {"guardrail", "notifications", "launchAtLogin"}},
        {"notifications not yet read", [](auto&) {}, std::nullopt, Login::enabled, {}},
        {"notifications not decided", [](auto&) {}, Notif::notDetermined, Login::enabled, {}},
        {"unentitled without an account: the build issue alone",
         [](auto& in) { in.cloud = cloud(Cloud::Account::noAccount, "offline", false); },
         Notif::authorized,
         Login::enabled,
         {"unsignedBuild"}},
        {"restricted",
         [](auto& in) { in.cloud = cloud(Cloud::Account::restricted); },
         std::nullopt,
         Login::enabled,
         {"iCloudRestricted"}},
        {"signed out",
         [](auto& in) { in.cloud = cloud(Cloud::Account::noAccount); },
         std::nullopt,
         Login::enabled,
         {"iCloudSignedOut"}},
        {"needs attention, the sync error not shown as well",
         [](auto& in) { in.cloud = cloud(Cloud::Account::temporarilyUnavailable, "offline"); },
         std::nullopt,
         Login::enabled,
         {"iCloudNeedsAttention"}},
        {"available with a sync error",
         [](auto& in) { in.cloud = cloud(Cloud::Account::available, "offline"); },
         std::nullopt,
         Login::enabled,
         {"iCloudUnreachable"}},
        {"no account status yet, a sync error",
         [](auto& in) { in.cloud = cloud(std::nullopt, "offline"); },
         std::nullopt,
         Login::enabled,
         {"iCloudUnreachable"}},
        {"undetermined, a sync error",
         [](auto& in) { in.cloud = cloud(Cloud::Account::undetermined, "offline"); },
         std::nullopt,
         Login::enabled,
         {"iCloudUnreachable"}},
        {"syncing or disabled",
         [](auto& in) { in.cloud = cloud(Cloud::Account::available); },
         std::nullopt,
         Login::enabled,
         {}},
        {"no cloud service", [](auto& in) { in.cloud.reset(); }, std::nullopt, Login::enabled, {}},
        {"agents offer exact status, an agent to set it up in",
         [](auto& in) {
             // Both flags are needed: the next case sets only exactExagentStatusOffered and
             // expects no issue.
             in.exactAgentStatusOffered = true;
             in.agentHooksSettable = true;
         },
         std::nullopt,
         Login::enabled,
         {"agentHooks"}},
        {"agents offer exact status, no agent here to set it up in: no button that does nothing",
         [](auto& in) { in.exactAgentStatusOffered = true; },
         std::nullopt,
         Login::enabled,
         {}},
        {"login item needs approval: never the launch issue too",
         [](auto& in) { in.launchAtLogin = false; },
         std::nullopt,
         Login::requiresApproval,
         {"loginItemApproval"}},
        {"not launched at login",
         [](auto& in) { in.launchAtLogin = false; },
         std::nullopt,
         Login::notRegistered,
         {"launchAtLogin"}},
        {"desktop with a broken lid rule",
         [](auto& in) {
             // hasBattery keeps healthy()'s value, and even a broken lid rule with the override on
             // lists nothing.
             in.lidSetup = Lid::broken;
             in.lidOverride = true;
         },
         std::nullopt,
         Login::enabled,
         {}},
        {"lid not set up, mode off",
         [](auto& in) {
             // A missing lid rule with the override off lists nothing; the next case turns the
             // override on and gets lidNotInstalled.
             in.hasBattery = true;
             in.lidSetup = Lid::notInstalled;
         },
         std::nullopt,
         Login::enabled,
         {}},
        {"lid not set up, mode on",
         [](auto& in) {
             in.hasBattery = true;
             in.lidSetup = Lid::notInstalled;
             in.lidOverride = true;
         },
         std::nullopt,
         Login::enabled,
         {"lidNotInstalled"}},
        {"lid broken, mode off",
         [](auto& in) {
             // Unlike the missing rule, a broken one is listed even with the override off.
             in.hasBattery = true;
             in.lidSetup = Lid::broken;
         },
         std::nullopt,
         Login::enabled,
         {"lidBroken"}},
        {"lid ready",
         [](auto& in) {
             // lidSetup keeps its default here; with a battery and the override on, no issue is
             // expected.
             in.hasBattery = true;
             in.lidOverride = true;
         },
         std::nullopt,
         Login::enabled,
         {}},
        {"feed error while enabled",
         [](auto& in) {
             // A feed error counts only while updaterEnabled is set; the next case has the same
             // error without it and lists nothing.
             in.updaterEnabled = true;
             in.feedError = "timed out";
         },
         std::nullopt,
         Login::enabled,
         {"updateFeed"}},
        {"feed error without a feed",
         [](auto& in) { in.feedError = "timed out"; },
         std::nullopt,
         Login::enabled,
         {}},
        {"feed fine", [](auto& in) { in.updaterEnabled = true; }, std::nullopt, Login::enabled, {}},
        {"everything at once",
         [](auto& in) {
             // Every input is set at once, giving the full cross-kind order. requiresApproval
             // makes loginItemApproval appear in place of launchAtLogin.
             in.guardrailBlocked = true;
             in.cloud = cloud(Cloud::Account::restricted);
             in.exactAgentStatusOffered = true;
             in.agentHooksSettable = true;
             in.launchAtLogin = false;
             in.hasBattery = true;
             in.lidSetup = Lid::broken;
             in.updaterEnabled = true;
             in.feedError = "x";
         },
         Notif::denied,
         Login::requiresApproval,
         {"guardrail", "notifications", "iCloudRestricted", "agentHooks", "loginItemApproval",
          "lidBroken", "updateFeed"}},
    };
    // One SetupChecks serves every case; fixture() replaces both readings each time, so no earlier
    // case carries over.
    SetupChecks checks(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupChecks::Inputs in = healthy();
        c.change(in);
        // Sets the notification and login-item readings directly instead of reading them from the
        // platform.
        checks.fixture(c.notifications, c.loginItem);
        // Joining into one string makes a failure print both full lists side by side.
        EXPECT_EQ(kinds(checks.issues(in, false)).join(", "), c.expect.join(", "));
    }
}

TEST_F(SetupChecksTest, ButtonsUrgencyAndDismissibility) {
    Bundle::setOverridesForTesting(QVariantMap{{"CFBundleIdentifier", "app.tolvenor.mac"}});
    SetupChecks checks(defaults);
    // Denied notifications and a login item awaiting approval bring in those two rows.
    checks.fixture(Notif::denied, Login::requiresApproval);
    SetupChecks::Inputs in = healthy();
    in.guardrailBlocked = true;
    in.exactAgentStatusOffered = true;
    in.agentHooksSettable = true;
    in.hasBattery = true;
    in.lidSetup = Lid::broken;
    in.lidOverride = true;
    in.updaterEnabled = true;
    in.feedError = "x";

    struct Row {
        Kind kind;
        std::optional<QString> label;
        std::optional<Action> action;
        bool urgent, dismissible;
    };
    // Asserts that a button exists exactly when a label is expected, and then compares label,
    // action, urgency and dismissibility. ASSERT_NE inside the lambda ends only this check, not
    // the test.
    auto check = [](const std::vector<SetupIssue>& issues, const Row& row) {
        SCOPED_TRACE(SetupIssue::rawValue(row.kind).toStdString());
        const SetupIssue* issue = find(issues, row.kind);
        ASSERT_NE(issue, nullptr);
        EXPECT_EQ(issue->action.has_value(), row.label.has_value());
        if (issue->action && row.label) {
            EXPECT_EQ(issue->action->first, *row.label);
            EXPECT_TRUE(issue->action->second == *row.action);
        }
        EXPECT_EQ(issue->urgent, row.urgent);
        EXPECT_EQ(issue->dismissible, row.dismissible);
    };
    // Shortens Action::of so the rows below stay on one line.
    const auto of = [](Action::Case c) { return Action::of(c); };
    // Passing true asks for dismissed issues too; nothing is dismissed here, so it only widens the
    // net.
    const std::vector<SetupIssue> issues = checks.issues(in, true);
    for (const Row& row : std::initializer_list<Row>{
             {Kind::guardrail, "Change limit\u2026", of(Action::Case::openSettings), true, false},
             {Kind::notifications, std::nullopt, std::nullopt, false, true},
             {Kind::agentHooks, "Turn On", of(Action::Case::installAgentHooks), false, true},
             {Kind::loginItemApproval, "Turn On", of(Action::Case::turnOnLaunchAtLogin), false,
              false},
             {Kind::lidBroken, "Repair\u2026", of(Action::Case::installLid), true, false},
             {Kind::updateFeed, "Try Again", of(Action::Case::retryUpdates), false, true},
         })
        check(issues, row);

    // Same broken rule without the override: still listed, but no longer urgent.
    in.lidOverride = false;
    check(checks.issues(in, true),
          {Kind::lidBroken, "Repair\u2026", of(Action::Case::installLid), false, false});
    // A missing rule with the override on gives lidNotInstalled, which, unlike lidBroken, is
    // dismissible. A false launchAtLogin with notRegistered gives launchAtLogin rather than the
    // approval issue.
    in.lidSetup = Lid::notInstalled;
    in.lidOverride = true;
    in.launchAtLogin = false;
    checks.fixture(std::nullopt, Login::notRegistered);
    check(checks.issues(in, true),
          {Kind::lidNotInstalled, "Set Up\u2026", of(Action::Case::installLid), false, true});
    // The same issue list is asked for again to check its second row.
    check(checks.issues(in, true),
          {Kind::launchAtLogin, "Turn On", of(Action::Case::turnOnLaunchAtLogin), false, true});

    // Each cloud state replaces in.cloud on its own; of these, only unsignedBuild can be
    // dismissed.
    const std::pair<Cloud, Row> clouds[] = {
        // No settings app here: these rows offer no button that would do nothing.
        {cloud(Cloud::Account::restricted),
         {Kind::iCloudRestricted, std::nullopt, std::nullopt, false, false}},
        {cloud(Cloud::Account::noAccount),
         {Kind::iCloudSignedOut, std::nullopt, std::nullopt, false, false}},
        {cloud(Cloud::Account::temporarilyUnavailable),
         {Kind::iCloudNeedsAttention, std::nullopt, std::nullopt, false, false}},
        {cloud(Cloud::Account::available, "offline"),
         {Kind::iCloudUnreachable, std::nullopt, std::nullopt, false, false}},
        {cloud(Cloud::Account::available, std::nullopt, false),
         {Kind::unsignedBuild, std::nullopt, std::nullopt, false, true}},
    };
    for (const auto& [state, row] : clouds) {
        in.cloud = state;
        check(checks.issues(in, true), row);
    }
}

// The cloud database is a file here: a store that cannot be used is reported with the store's
// own words (which file, and why), as left untouched, and never as a cloud that comes back by
// itself. The reasons are the real store's, each from a file it refuses.
TEST_F(SetupChecksTest, AStoreThatCannotBeUsedIsReportedWithItsOwnReason) {
    // Holds every prepared file; the folder and its contents go away with dir.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opens a real store at the path. open() gives a reason on failure, and value_or turns success
    // into an empty string.
    const auto reasonFor = [](const QString& path) {
        platform::SQLiteCloudStore store(path);
        return store.open().value_or(QString());
    };
    struct Case {
        const char* name;
        std::function<QString()> make; // the store's path, prepared
        QString because;
    } cases[] = {
        {"a folder in its place",
         [&] {
             // mkpath makes a directory where the store expects its file.
             const QString path = dir.path() + "/folder.sqlite";
             QDir().mkpath(path);
             return path;
         },
         "it is not a regular file"},
        {"another program's database",
         [&] {
             const QString path = dir.path() + "/other.sqlite";
             {
                 // A separately named connection keeps the default connection out of it. The inner
                 // block ends db before removeDatabase, since Qt expects no live handle for a
                 // connection when it is removed.
                 auto db = QSqlDatabase::addDatabase("QSQLITE", "other");
                 db.setDatabaseName(path);
                 EXPECT_TRUE(db.open());
                 // A table that the store does not recognise as its own.
                 QSqlQuery(db).exec("CREATE TABLE users (id INTEGER)");
                 db.close();
             }
             QSqlDatabase::removeDatabase("other");
             return path;
         },
         "another program's database"},
        {"a read-only file",
         [&] {
             const QString path = dir.path() + "/readonly.sqlite";
             reasonFor(path); // made as our own store first
             ::chmod(QFile::encodeName(path).constData(), 0444);
             return path;
         },
         "read-only"},
        {"not a database",
         [&] {
             const QString path = dir.path() + "/text.sqlite";
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             // 4096 bytes of text, not a database. The expected reason is empty, and contains("")
             // holds for any string, so this case only requires that some reason is given.
             file.write(QByteArray(4096, 'x'));
             return path;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        const QString reason = reasonFor(path);
        // Every prepared file must be refused with a non-empty reason.
        ASSERT_FALSE(reason.isEmpty());
        ASSERT_TRUE(reason.contains(c.because)) << reason.toStdString();

        SetupChecks checks(defaults);
        SetupChecks::Inputs in = healthy();
        // The store's refusal is fed in as the sync error of an otherwise available account.
        in.cloud = cloud(Cloud::Account::available, reason);
        const auto issues = checks.issues(in, false);
        ASSERT_EQ(issues.size(), 1u);
        const SetupIssue& issue = issues[0];
        EXPECT_EQ(issue.title, "Can't use the cloud store");
        const QString detail = issue.detail;
        EXPECT_TRUE(detail.contains(path)) << detail.toStdString();
        EXPECT_TRUE(detail.contains(c.because)) << detail.toStdString();
        // Said once: the store's own "left alone" or ours.
        EXPECT_EQ(detail.count("left alone") + detail.count("left untouched"), 1)
            << detail.toStdString();
        EXPECT_TRUE(detail.endsWith("Fix or move it, and Tolvenor uses it again."))
            << detail.toStdString();
        // None of these words may appear in the detail.
        for (const char* never : {"iCloud", "retries", "answering", "Mac"})
            EXPECT_FALSE(detail.contains(never)) << detail.toStdString();
        // The detail has to open with a capital letter.
        EXPECT_TRUE(detail[0].isUpper());
    }
}

TEST_F(SetupChecksTest, Texts) {
    // 20 is the battery threshold, printed into the detail as "20%".
    const SetupIssue guardrail = SetupChecks::make(Kind::guardrail, 20);
    EXPECT_EQ(guardrail.symbol, "battery.25percent");
    EXPECT_EQ(guardrail.title, "Resting to save the battery");
    EXPECT_EQ(guardrail.detail, "On battery at 20% or less, Tolvenor lets the computer sleep so "
                                "it can't run flat. Plug in and it picks up again.");

    // The update issue never quotes the stored error.
    SetupChecks checks(defaults);
    SetupChecks::Inputs in = healthy();
    // An enabled updater with a stored error; the detail below must not quote that error.
    in.updaterEnabled = true;
    in.feedError = "SSL handshake failed";
    const auto issues = checks.issues(in, false);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].title, "Can't check for updates");
    EXPECT_EQ(issues[0].detail, "The update server didn't answer. Tolvenor keeps working; it just "
                                "won't update until it does.");

    // Every kind has its own title and a symbol; raw values round-trip.
    QSet<QString> titles;
    // Every kind has to build with a symbol and a detail, and its raw value has to map back to the
    // same kind.
    for (Kind kind : SetupIssue::allKinds) {
        const SetupIssue issue = SetupChecks::make(kind, 20, "offline");
        EXPECT_FALSE(issue.symbol.isEmpty());
        EXPECT_FALSE(issue.detail.isEmpty());
        titles.insert(issue.title);
        EXPECT_EQ(SetupIssue::fromRawValue(SetupIssue::rawValue(kind)), kind);
    }
    // Counts distinct titles, so two kinds sharing a title lowers the count, and a new kind with
    // its own title must raise this number.
    EXPECT_EQ(titles.size(), 13);

    // Equal when kind and detail are; the rest is not compared.
    SetupIssue a = SetupChecks::make(Kind::guardrail, 20);
    SetupIssue b = a;
    b.urgent = !a.urgent;
    b.title = "other";
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == SetupChecks::make(Kind::guardrail, 30));
    EXPECT_TRUE(Action::of(Action::Case::installLid) == Action::of(Action::Case::installLid));
    // Open actions compare by their pane, so two different panes are unequal.
    EXPECT_FALSE(Action::open(SettingsPane::iCloud()) == Action::open(SettingsPane::loginItems()));
}

TEST_F(SetupChecksTest, DismissalsSurviveARestartButNeverHideWhatCannotBeDismissed) {
    TempHome home;
    const QString file = platform::JsonFileDefaults::pathForDomain("app.tolvenor.mac");
    SetupChecks::Inputs in = healthy();
    in.guardrailBlocked = true;
    in.launchAtLogin = false;
    {
        platform::JsonFileDefaults store(file);
        SetupChecks checks(store);
        checks.fixture(std::nullopt, Login::notRegistered);
        int changes = 0;
        // Counts dismissedChanged signals.
        QObject::connect(&checks, &SetupChecks::dismissedChanged, [&] { ++changes; });
        checks.dismiss(Kind::launchAtLogin);
        // Dismissing a kind that is already dismissed emits nothing: three calls give two changes.
        checks.dismiss(Kind::launchAtLogin);
        checks.dismiss(Kind::guardrail);
        EXPECT_EQ(changes, 2);
        // Guardrail cannot be hidden by dismissal. launchAtLogin is hidden unless the second
        // argument asks for dismissed issues.
        EXPECT_EQ(kinds(checks.issues(in, false)), QStringList{"guardrail"});
        EXPECT_EQ(kinds(checks.issues(in, true)), (QStringList{"guardrail", "launchAtLogin"}));
    }
    // A new run reads the saved choice back.
    platform::JsonFileDefaults store(file);
    // Both dismissals were written under "setup.dismissed".
    EXPECT_EQ(store.stringList("setup.dismissed")->size(), 2);
    SetupChecks checks(store);
    EXPECT_EQ(checks.dismissed(), (std::set<Kind>{Kind::guardrail, Kind::launchAtLogin}));
    EXPECT_EQ(kinds(checks.issues(in, false)), QStringList{"guardrail"});

    // A dismissed approval issue is still shown.
    checks.dismiss(Kind::loginItemApproval);
    checks.fixture(std::nullopt, Login::requiresApproval);
    checks.dismiss(Kind::loginItemApproval);
    EXPECT_EQ(kinds(checks.issues(in, false)), (QStringList{"guardrail", "loginItemApproval"}));

    // Unknown or mistyped entries are skipped; a value that is not a list is no dismissal.
    defaults.set("setup.dismissed", QVariantList{"updateFeed", "someday", 3, "agentHooks"});
    EXPECT_EQ(SetupChecks(defaults).dismissed(),
              (std::set<Kind>{Kind::updateFeed, Kind::agentHooks}));
    // A single string, not a list, gives no dismissals at all.
    defaults.set("setup.dismissed", "updateFeed");
    EXPECT_TRUE(SetupChecks(defaults).dismissed().empty());
}

TEST_F(SetupChecksTest, EachFixCallsItsTarget) {
    Bundle::setOverridesForTesting(QVariantMap{{"SUFeedURL", "https://example.com/appcast.xml"},
                                               {"CFBundleIdentifier", "app.tolvenor.mac"}});
    Updater updater;
    ASSERT_NE(updater.controller(), nullptr);
    SetupChecks checks(defaults);
    QStringList calls;
    // Each callback records its call, so every case can check which target a given action reached.
    SetupChecks::Fixes fixes;
    fixes.setLaunchAtLogin = [&](bool on) {
        calls << (on ? "launchAtLogin(on)" : "launchAtLogin(off)");
    };
    fixes.installLidSupport = [&] { calls << "installLid"; };
    fixes.installAgentHooks = [&] { calls << "installAgentHooks"; };
    fixes.updater = &updater;
    // The open-settings callback is passed to perform separately from the fixes.
    auto openSettings = [&] { calls << "openSettings"; };

    struct Case {
        Action action;
        QStringList calls;
    } cases[] = {
        {Action::of(Action::Case::turnOnLaunchAtLogin), {"launchAtLogin(on)"}},
        {Action::of(Action::Case::installLid), {"installLid"}},
        {Action::of(Action::Case::installAgentHooks), {"installAgentHooks"}},
        {Action::of(Action::Case::openSettings), {"openSettings"}},
        {Action::open(SettingsPane::loginItems()), {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        checks.perform(c.action, fixes, openSettings);
        EXPECT_EQ(calls, c.calls);
    }
    // Only one pane was opened over all the cases: the openSettings action used its callback, not
    // the workspace.
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], SettingsPane::loginItems());
    // Turning launch at login on reads the login item again.
    EXPECT_TRUE(login.calls.contains("enabled"));

    // Try Again: the error goes at once, and a background check is asked for.
    updater.setFeedError(QStringLiteral("timed out"));
    // Retrying clears the stored error at once and asks the fake for exactly one background check.
    checks.perform(Action::of(Action::Case::retryUpdates), fixes, openSettings);
    EXPECT_FALSE(updater.feedError());
    EXPECT_EQ(update.backgroundChecks, 1);
}

TEST_F(SetupChecksTest, APaneThatCannotOpenLeavesTheIssueListed) {
    platform::Workspace::install(nullptr); // this platform's own opener
    SetupChecks checks(defaults);
    checks.fixture(Notif::denied, Login::enabled);
    const auto before = checks.issues(healthy(), false);
    ASSERT_EQ(kinds(before), (QStringList{"notifications"}));
    // Empty fixes and no open-settings callback: only the pane opener is involved.
    checks.perform(Action::open(SettingsPane::notifications(std::nullopt)), SetupChecks::Fixes{},
                   {});
    // Compared with ==, which looks at kind and detail, so the same issue must remain.
    EXPECT_EQ(checks.issues(healthy(), false), before);
}

TEST_F(SetupChecksTest, RefreshReadsTheLoginItem) {
    // The item is registered, yet the inert run below must still report notRegistered and make no
    // calls on the fake.
    login.registered = true;
    // Set to true, refresh leaves the login item unread.
    Runtime::inert = true;
    {
        SetupChecks checks(defaults);
        checks.refresh();
        EXPECT_EQ(checks.loginItem(), Login::notRegistered);
        EXPECT_TRUE(login.calls.isEmpty());
    }
    Runtime::inert = false;
    // Inert again off, refresh reads the registered item and reports enabled.
    SetupChecks checks(defaults);
    checks.refresh();
    EXPECT_EQ(checks.loginItem(), Login::enabled);
}

// The notifier's reading of the notification service drives the issue, in both directions,
// as a service starts or goes away after launch.
TEST_F(SetupChecksTest, NotificationsFollowTheNotifiersReadingOfTheService) {
    Bundle::setOverridesForTesting(QVariantMap{{"CFBundleIdentifier", "app.tolvenor.mac"}});
    // A fake service whose availability the test sets. Probes wait in pending until answered, so
    // the test chooses the order of answers. watchService keeps the change callback so the test
    // can signal that the service came or went.
    struct ServiceThatComesAndGoes : platform::FakeLocalNotifications {
        std::function<void()> changed;
        bool answers = false;
        std::vector<std::function<void(bool)>> pending; // probes not yet answered
        bool available() override { return answers; }
        void probe(std::function<void(bool)> answer) override {
            pending.push_back(std::move(answer));
        }
        std::unique_ptr<QObject> watchService(std::function<void()> onChange) override {
            changed = std::move(onChange);
            return std::make_unique<QObject>();
        }
        void answerAll() {
            // Moved out first, so any probe started while answering waits for a later round
            // instead of being answered in this one.
            auto calls = std::move(pending);
            for (auto& call : calls)
                call(answers);
        }
    } service;
    platform::LocalNotifications::install(&service);
    TempHome home;
    // Installed for the model's whole life. Declared before journal and model, it is destroyed
    // after them.
    struct PowerGuard {
        platform::FakePowerControl power;
        PowerGuard() { platform::PowerControl::install(&power); }
        ~PowerGuard() { platform::PowerControl::install(nullptr); }
    } powerGuard;
    ServiceJournal journal;
    AppModel model(journal);
    const auto notificationIssue = [&] {
        return find(model.setup().issues(model, true), Kind::notifications) != nullptr;
    };
    // Until the service has answered nothing is claimed either way.
    EXPECT_FALSE(model.setup().notifications());
    ASSERT_EQ(service.pending.size(), 1u);
    service.answerAll();
    EXPECT_FALSE(model.notifier().canUseLocalNotifications());
    EXPECT_EQ(model.setup().notifications(), Notif::denied);
    EXPECT_TRUE(notificationIssue());
    const SetupIssue* issue = find(model.setup().issues(model, true), Kind::notifications);
    ASSERT_NE(issue, nullptr);
    EXPECT_TRUE(issue->detail.contains("No notification service is running on this desktop"));
    EXPECT_FALSE(issue->action); // no pane here can switch one on

    // A daemon starts: asked again; an older answer arriving late does not win.
    ASSERT_TRUE(service.changed);
    // Two change signals send two probes. The newer one is answered true first and the older one
    // false afterwards, and the older answer must be ignored.
    service.changed();
    service.changed();
    service.answers = true;
    ASSERT_EQ(service.pending.size(), 2u);
    service.pending.back()(true);
    service.pending.front()(false); // the stale first answer
    // Both probes are already answered; clearing them keeps the later answerAll from calling them
    // again.
    service.pending.clear();
    EXPECT_TRUE(model.notifier().canUseLocalNotifications());
    EXPECT_EQ(model.setup().notifications(), Notif::authorized);
    EXPECT_FALSE(notificationIssue());

    // It goes away again.
    service.answers = false;
    // Another change and a false answer bring the issue back.
    service.changed();
    service.answerAll();
    EXPECT_TRUE(notificationIssue());
}

TEST_F(SetupChecksTest, ModelFeedsTheChecksAndRunsTheFixes) {
    TempHome home;
    platform::FakePowerControl power;
    platform::PowerControl::install(&power);
    {
        ServiceJournal journal;
        AppModel model(journal);
        // With a threshold of 20, the guardrail detail must match make(guardrail, 20) exactly.
        model.battery().setThreshold(20);
        model.engine().setGuardrailBlocked(true);
        // launchAtLogin is listed because the fake login item starts out unregistered.
        EXPECT_EQ(kinds(model.setup().issues(model, false)),
                  (QStringList{"guardrail", "launchAtLogin"}));
        EXPECT_EQ(model.setup().issues(model, false)[0].detail,
                  SetupChecks::make(Kind::guardrail, 20).detail);

        // The model is passed in place of hand-made fixes. Turning the item on registers the fake
        // and updates the model's reading to enabled.
        model.setup().perform(Action::of(Action::Case::turnOnLaunchAtLogin), model, {});
        EXPECT_TRUE(login.registered);
        EXPECT_TRUE(model.launchAtLogin());
        EXPECT_EQ(model.setup().loginItem(), Login::enabled);
        EXPECT_EQ(kinds(model.setup().issues(model, false)), QStringList{"guardrail"});

        // The lid fix reaches the fake power control's install exactly once.
        model.setup().perform(Action::of(Action::Case::installLid), model, {});
        EXPECT_EQ(power.installCalls(), 1);
    }
    platform::PowerControl::install(nullptr);
}
