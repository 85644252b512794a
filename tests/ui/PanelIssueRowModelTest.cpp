// A setup issue as a row, and the issues the panel lists for a real model.

#include "ui/panel/PanelIssueRowModel.h"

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
