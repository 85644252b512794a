// The app rows: which apps the list keeps and in what order, and each row's texts and colours.

#include "ui/panel/model/PanelAppRowModel.h"
#include "record/AppInfo.h"
#include "ui/panel/model/PanelUsingModel.h"

#include <gtest/gtest.h>

namespace {

using App = AppInfo;

// The lead is the title plus " Helper", so that a row test can tell the lead apart from the title.
App app(const QString& title, int64_t cpu, double gb) {
    App a;
    a.title = title;
    a.cpu = cpu;
    a.gb = gb;
    a.lead = title + QStringLiteral(" Helper");
    return a;
}

// The rows' titles in the order the model keeps them.
QStringList titles(const PanelUsingModel& m) {
    QStringList out;
    for (const ProcessRow& r : m.rows)
        out << r.title;
    return out;
}

} // namespace

// Twenty apps with CPU 0, 5, …, 95 and equal memory. The Apps tab limit keeps 12, busiest first:
// app19 at 95% down to app8 at 40%.
TEST(PanelUsingModel, KeepsTheBusiestAndBreaksTiesByMemoryThenByOrder) {
    std::vector<App> apps;
    for (int i = 0; i < 20; ++i)
        apps.push_back(app(QStringLiteral("app%1").arg(i), i * 5, 0.5));
    PanelUsingModel m = PanelUsingModel::make(apps, PanelUsingModel::appsTabLimit, std::nullopt);
    ASSERT_EQ(m.rows.size(), 12u);
    EXPECT_EQ(m.rows.front().title, QStringLiteral("app19"));
    EXPECT_EQ(m.rows.back().title, QStringLiteral("app8"));
    // The limit is the second argument, so 3 keeps exactly 3 rows whatever the third argument
    // holds.
    EXPECT_EQ(PanelUsingModel::make(apps, 3, QStringLiteral("Using it most")).rows.size(), 3u);

    // d leads on CPU alone (80). Among the three at 35%, b comes first with the most memory (2.0
    // GB), and a comes before c only because it comes first in the input.
    const std::vector<App> ties = {app("a", 35, 1.0), app("b", 35, 2.0), app("c", 35, 1.0),
                                   app("d", 80, 0.1)};
    EXPECT_EQ(titles(PanelUsingModel::make(ties, 12, std::nullopt)),
              QStringList({"d", "b", "a", "c"}));
    // An empty input gives no rows rather than failing.
    EXPECT_TRUE(PanelUsingModel::make(std::vector<App>{}, 12, std::nullopt).rows.empty());
}

// A row keeps the app's title ("node") rather than its appName "Code", carries no members, and
// copies the other fields through unchanged.
TEST(PanelUsingModel, AnAppBecomesARowWithoutItsOwnNameOrMembers) {
    App a = app("node", 12, 0.3);
    a.icon = QStringLiteral("com.microsoft.VSCode");
    a.appName = QStringLiteral("Code");
    a.proc = QStringLiteral("node");
    a.origin = QStringLiteral("user");
    a.dir = QStringLiteral("~/src/site");
    a.tool = QStringLiteral("Vite");
    a.pkg = QStringLiteral("site");
    a.place = QStringLiteral("site · main");
    a.procs = 3;
    a.parts = std::vector<AppPart>{{"app", 12, 0.3, 3}};
    // Tries cli unset, false and true; an unset cli becomes false on the row.
    for (const std::optional<bool>& cli :
         {std::optional<bool>(), std::optional(false), std::optional(true)}) {
        a.cli = cli;
        const ProcessRow r = PanelUsingModel::row(a);
        EXPECT_EQ(r.title, QStringLiteral("node"));
        EXPECT_TRUE(r.members.empty());
        EXPECT_EQ(r.icon, a.icon);
        EXPECT_EQ(r.cli, cli.value_or(false));
        EXPECT_EQ(r.cpu, 12);
        EXPECT_EQ(r.lead, QStringLiteral("node Helper"));
        EXPECT_EQ(r.origin, a.origin);
        EXPECT_EQ(r.dir, a.dir);
        EXPECT_EQ(r.tool, a.tool);
        EXPECT_EQ(r.pkg, a.pkg);
        EXPECT_EQ(r.place, a.place);
        EXPECT_EQ(r.procs, 3);
        EXPECT_EQ(r.parts, a.parts);
    }
}

// The CPU text is a whole percent, or "-" when the CPU is unknown. Its colour turns to glow from
// 100% on (99% stays moonText). Memory is shown in GB to one decimal: 1.26 gives "1.3 GB" and 12
// gives "12.0 GB".
TEST(PanelAppRowModel, FiguresAndTheSecondLine) {
    struct Case {
        std::optional<int64_t> cpu;
        double gb;
        QString cpuText;
        PaletteColor cpuColor;
        QString memory;
    };
    const std::vector<Case> cases = {
        {99, 0.04, "99%", PaletteColor::moonText, "0.0 GB"},
        {100, 1.26, "100%", PaletteColor::glow, "1.3 GB"},
        {250, 12, "250%", PaletteColor::glow, "12.0 GB"},
        {5, 0.25, "5%", PaletteColor::moonText, "0.2 GB"}, // halves go to even, as printf does
        {std::nullopt, 1.3, "-", PaletteColor::moonText, "1.3 GB"},
        {0, 0, "0%", PaletteColor::moonText, "0.0 GB"},
    };
    for (const Case& c : cases) {
        ProcessRow r;
        r.title = QStringLiteral("Safari");
        r.cpu = c.cpu;
        r.gb = c.gb;
        // The second argument is false for the figures; the second half shows that true makes the
        // row explainable.
        const PanelAppRowModel m = PanelAppRowModel::make(r, false);
        EXPECT_EQ(m.cpuText, c.cpuText);
        EXPECT_EQ(m.cpuColor, c.cpuColor);
        EXPECT_EQ(m.memoryText, c.memory);
    }

    ProcessRow r;
    r.title = QStringLiteral("Safari");
    r.icon = QStringLiteral("com.apple.Safari");
    r.dir = QStringLiteral("~/src");
    // Only the app part uses CPU: no parts line, and neither place nor package: the folder.
    r.parts = std::vector<AppPart>{{"app", 4, 0.2, 1}, {"pages", 0, 0.5, 3}};
    // The first line is the title, the bundle ID comes from the icon, and with no parts line,
    // place or package the subtitle is the folder.
    PanelAppRowModel m = PanelAppRowModel::make(r, true);
    EXPECT_EQ(m.subtitle, QStringLiteral("~/src"));
    EXPECT_EQ(m.bundleID, r.icon);
    EXPECT_EQ(m.name, QStringLiteral("Safari"));
    EXPECT_TRUE(m.explainable);
    // With no folder either, there is no subtitle at all.
    r.dir.reset();
    EXPECT_FALSE(PanelAppRowModel::make(r, true).subtitle);
    // Two parts that use CPU make a parts line, in their given order, each with its percent,
    // joined by " · ".
    r.parts = std::vector<AppPart>{{"pages", 41, 1.0, 5}, {"app", 9, 0.2, 1}};
    EXPECT_EQ(PanelAppRowModel::make(r, true).subtitle, QStringLiteral("pages 41% · app 9%"));
}
