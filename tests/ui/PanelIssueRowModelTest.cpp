// A setup issue as a row, and the issues the panel lists for a real model.

#include "ui/panel/model/PanelIssueRowModel.h"
#include "explain/DiagnosisEngine.h"
#include "record/MachineStatus.h"
#include "ui/panel/model/PanelTabsModel.h"

#include "app/SetupChecks.h"
#include "AppRig.h"
#include "awake/AwakeEngine.h"

#include <gtest/gtest.h>

using Kind = SetupIssue::Kind;
using Action = SetupIssue::Action;

TEST(PanelIssueRowModel, UrgencyColoursTheSymbolAndTheButtonsFollowTheIssue) {
    SetupIssue plain = SetupChecks::make(Kind::lidBroken);
    PanelIssueRowModel row = PanelIssueRowModel::make(plain);
    EXPECT_EQ(row.symbol, QStringLiteral("laptopcomputer.trianglebadge.exclamationmark"));
    EXPECT_EQ(row.symbolColor, PaletteColor::glow);
    EXPECT_EQ(row.title, plain.title);
    EXPECT_EQ(row.detail, plain.detail);
    EXPECT_FALSE(row.actionLabel); // no fix, no button
    EXPECT_FALSE(row.action);
    EXPECT_FALSE(row.dismissible); // no "xmark"

    SetupIssue urgent = plain;
    urgent.urgent = true;
    urgent.dismissible = true;
    urgent.action = std::make_pair(QStringLiteral("Repair…"), Action::of(Action::Case::installLid));
    row = PanelIssueRowModel::make(urgent);
    EXPECT_EQ(row.symbolColor, PaletteColor::alert);
    EXPECT_EQ(row.actionLabel, QStringLiteral("Repair…"));
    EXPECT_EQ(row.action, Action::of(Action::Case::installLid));
    EXPECT_TRUE(row.dismissible);
    EXPECT_EQ(row.dismissHelp, QStringLiteral("Don't show this again"));
}

TEST(PanelIssueRowModel, DismissedIssuesAreNotListedAndChangesAreHeard) {
    AppRig rig;
    AppModel& model = *rig.model;
    int heard = 0;
    QObject context;
    PanelIssueRowModel::observe(model, &context, [&] { ++heard; });

    // Not started at login and the guardrail tripped: two issues, the first urgent.
    model.engine().setGuardrailBlocked(true);
    std::vector<SetupIssue> issues = PanelIssueRowModel::current(model);
    ASSERT_GE(issues.size(), 2u);
    EXPECT_EQ(issues[0].kind, Kind::guardrail);
    EXPECT_EQ(issues[1].kind, Kind::launchAtLogin);
    const size_t before = issues.size();
    EXPECT_GE(heard, 1);

    const int heardBefore = heard;
    model.setup().dismiss(Kind::launchAtLogin);
    EXPECT_GT(heard, heardBefore);
    issues = PanelIssueRowModel::current(model);
    EXPECT_EQ(issues.size(), before - 1);
    for (const SetupIssue& issue : issues)
        EXPECT_NE(issue.kind, Kind::launchAtLogin);
    // Still there for everything that lists all of them.
    EXPECT_EQ(model.setup().issues(model, true).size(), before);
}

TEST(PanelTabsModel, DotsOfARealModelCountUndismissedIssuesAndTheDiagnosis) {
    AppRig rig;
    AppModel& model = *rig.model;
    int heard = 0;
    QObject context;
    PanelTabsModel::observe(model, &context, [&] { ++heard; });

    // One issue (not started at login), no diagnosis: no Mac dot.
    ASSERT_EQ(PanelIssueRowModel::current(model).size(), 1u);
    EXPECT_EQ(PanelTabsModel::dots(model, std::nullopt), std::set<PanelTab>{});
    // A diagnosis sentence: the one issue now earns the dot.
    model.diagnosis().setActive(QStringLiteral("node"), QStringLiteral("node is busy."));
    EXPECT_GE(heard, 1);
    EXPECT_EQ(PanelTabsModel::dots(model, std::nullopt), std::set<PanelTab>{PanelTab::mac});
    // Dismissed, the issue no longer counts.
    model.setup().dismiss(SetupIssue::Kind::launchAtLogin);
    EXPECT_EQ(PanelTabsModel::inputs(model, std::nullopt).setupIssues, 0);
    EXPECT_EQ(PanelTabsModel::dots(model, std::nullopt), std::set<PanelTab>{});
    // Two issues without a diagnosis: the tripped guardrail and notifications turned off.
    model.diagnosis().dismiss();
    model.setLaunchAtLogin(true);
    model.engine().setGuardrailBlocked(true);
    model.setup().fixture(SetupChecks::NotificationStatus::denied,
                          SetupChecks::LoginItemStatus::enabled);
    EXPECT_EQ(PanelTabsModel::inputs(model, std::nullopt).setupIssues, 2);
    EXPECT_EQ(PanelTabsModel::dots(model, std::nullopt), std::set<PanelTab>{PanelTab::mac});
}
