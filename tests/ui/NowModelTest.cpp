// The Now tab's rules from plain tables: which attention card shows with which "+n" link,
// the culprit's logo, and which blocks the tab draws.

#include "app/SetupChecks.h"
#include "ui/panel/model/NowTabModel.h"
#include "ui/panel/model/PanelAttentionModel.h"

#include <gtest/gtest.h>

namespace {

// Builds one issue per kind, in the order of SetupIssue::allKinds, stopping at n or at the number
// of kinds, whichever comes first. Asking for more issues than there are kinds gives fewer, and
// the ASSERT_EQ in the test loop catches that.
std::vector<SetupIssue> someIssues(size_t n) {
    std::vector<SetupIssue> out;
    for (size_t i = 0; i < n && i < SetupIssue::allKinds.size(); ++i)
        out.push_back(SetupChecks::make(SetupIssue::allKinds[i], 20));
    return out;
}

// A CauseInfo with only its name and tool set and every other field left at its default, enough
// for culpritLogo to compare names and read the tool.
CauseInfo cause(const QString& name, std::optional<QString> tool) {
    CauseInfo c;
    c.name = name;
    c.tool = std::move(tool);
    return c;
}

// A Job with an id and an optional state; std::nullopt stands for a job whose state is not known,
// which the Now tab must not count as waiting.
Job job(const QString& id, std::optional<Job::State> state) {
    Job j;
    j.id = id;
    j.state = std::move(state);
    return j;
}

} // namespace

// The sentence wins the card whenever there is one, and then every issue counts toward "+n": 2
// issues give "+2". On the issue card the first issue sits on the card, so the link counts only
// the rest: 3 issues give "+2", and 1 issue gives no link.
TEST(PanelAttentionModel, DiagnosisFirstThenTheFirstIssue) {
    using Card = PanelAttentionModel::Card;
    const QString sentence = "node has been busy 2m at 97% CPU.";
    struct Case {
        const char* what;
        std::optional<QString> sentence;
        size_t issues;
        Card card;
        std::optional<QString> more, help;
    };
    const std::vector<Case> cases = {
        {"sentence alone", sentence, 0, Card::diagnosis, std::nullopt, std::nullopt},
        {"sentence and two issues", sentence, 2, Card::diagnosis, "+2", "2 more under Computer"},
        {"one issue", std::nullopt, 1, Card::issue, std::nullopt, std::nullopt},
        {"three issues", std::nullopt, 3, Card::issue, "+2", "2 more under Computer"},
        {"nothing", std::nullopt, 0, Card::none, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto issues = someIssues(c.issues);
        ASSERT_EQ(issues.size(), c.issues);
        // Called with the culprit name "node", the case's sentence, no cause and the built issues.
        const auto m = PanelAttentionModel::make("node", c.sentence, std::nullopt, issues);
        EXPECT_EQ(m.card, c.card);
        // Each missing link is mapped to std::nullopt so that it compares equal to a case that
        // expects no link.
        EXPECT_EQ(m.more ? std::optional(m.more->text) : std::nullopt, c.more);
        EXPECT_EQ(m.more ? std::optional(m.more->help) : std::nullopt, c.help);
        if (c.card == Card::diagnosis) {
            EXPECT_EQ(m.sentence, sentence);
            EXPECT_EQ(m.dismissSymbol, "xmark");
            EXPECT_EQ(m.dismissHelp, "Dismiss");
        }
        // Only the issue card carries an issue, and it is always the first one; the diagnosis and
        // empty cards carry none.
        if (c.card == Card::issue) {
            EXPECT_EQ(m.issue, issues.front());
        } else {
            EXPECT_FALSE(m.issue);
        }
    }
}

// The cases trace the fallbacks. With no name there is no logo even when a cause matches. A cause
// with the same name supplies its tool. A cause for another process is ignored and the logo comes
// from the name ("node" gives "Node"). A tool the logo table lacks falls back to the name ("claude
// code" gives "Claude"). An unknown name with no cause gives nothing.
TEST(PanelAttentionModel, CulpritLogoPrefersTheMatchingCausesTool) {
    struct Case {
        const char* what;
        std::optional<QString> name;
        std::optional<CauseInfo> cause;
        std::optional<QString> logo;
    };
    const std::vector<Case> cases = {
        {"no name", std::nullopt, cause("node", "Vite"), std::nullopt},
        {"the cause's tool", "node", cause("node", "Vite"), "Vite"},
        {"another process's cause", "node", cause("esbuild", "Vite"), "Node"},
        {"a tool without a logo", "claude code", cause("claude code", "Unknown"), "Claude"},
        {"no logo at all", "ffmpeg", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PanelAttentionModel::culpritLogo(c.name, c.cause), c.logo);
    }
    // Without a logo the card shows the hourglass.
    const auto m = PanelAttentionModel::make("ffmpeg", "busy", std::nullopt, {});
    EXPECT_FALSE(m.logoKind);
    EXPECT_EQ(m.symbol, "hourglass");
    EXPECT_EQ(m.symbolColor, PaletteColor::glow);
}

// Checks which blocks the Now tab draws, first with no snapshot and then with snapshots carrying
// different numbers of apps.
TEST(NowTabModel, BlocksFollowTheSnapshotAndTheWaitingJobs) {
    const std::vector<Job> visible = {
        job("a", Job::needsYou(Job::Reason::permission)),
        job("b", Job::running()),
        job("c", Job::needsYou(Job::Reason::blocked)),
        job("d", Job::failed()),
        job("e", std::nullopt),
        job("f", Job::done()),
        job("g", Job::needsYou(Job::Reason::input)),
    };
    // With no snapshot, only the needsYou jobs wait, in their given order (a, c, g). Running,
    // failed, done and state-less jobs are skipped, and no vitals, apps block or link is drawn.
    const auto before = NowTabModel::make(std::nullopt, visible);
    ASSERT_EQ(before.waiting.size(), 3u);
    EXPECT_EQ(before.waiting[0].id, "a");
    EXPECT_EQ(before.waiting[1].id, "c");
    EXPECT_EQ(before.waiting[2].id, "g");
    EXPECT_EQ(before.waitingTitle, "Waiting for you");
    EXPECT_FALSE(before.vitals);
    EXPECT_FALSE(before.apps);
    EXPECT_FALSE(before.allApps);

    struct Case {
        std::optional<size_t> apps;
        bool shown;
        std::optional<QString> link;
    };
    // A missing or empty apps list hides the apps block. Up to 3 apps show without a link. From 4
    // apps on, the link names the full count ("All 8 apps"), not the number of rows shown.
    for (const Case& c : std::vector<Case>{{std::nullopt, false, std::nullopt},
                                           {0, false, std::nullopt},
                                           {3, true, std::nullopt},
                                           {4, true, "All 4 apps"},
                                           {8, true, "All 8 apps"}}) {
        // 99 only labels the case with no apps list in the trace output.
        SCOPED_TRACE(c.apps.value_or(99));
        MachineStatus status;
        // Default-constructed entries are enough here, because only their count matters.
        if (c.apps) status.apps = std::vector<AppInfo>(*c.apps);
        const auto m = NowTabModel::make(status, {});
        // Any snapshot shows the vitals, even one without apps. With an empty job list nothing
        // waits.
        EXPECT_TRUE(m.vitals);
        EXPECT_TRUE(m.waiting.empty());
        EXPECT_EQ(m.apps, c.shown);
        EXPECT_EQ(m.allApps, c.link);
    }
}
