// The Developer tab's rules from plain tables: the Running card's order, groups, count and
// strain mark, the server row's texts, marks, addresses, menu and stop question, and the
// service row's status lines.

#include "ui/panel/model/DeveloperTabModel.h"
#include "ui/panel/model/PanelRunningModel.h"

#include <gtest/gtest.h>

namespace {

// Separator in group titles, job lines and status tails: a middle dot padded by spaces, so
// expected strings read like "web" + dot + "main checkout".
const QString dot = QStringLiteral(" \u00B7 ");
using Action = PanelServerRowModel::MenuAction;

// A minimal server with the given kind and ports, a fixed folder, 0.4 GB and pid 4242. Callers
// pass another pid, or nullopt, to reach the no-pid and bad-pid paths.
DevServerInfo server(const QString& kind, std::vector<qint64> ports,
                     std::optional<qint64> pid = 4242) {
    DevServerInfo s;
    s.kind = kind;
    s.ports = std::move(ports);
    s.dir = QStringLiteral("~/code/web");
    s.gb = 0.4;
    s.pid = pid;
    return s;
}

// A vite server on a single port inside an optional project and checkout. The port doubles as the
// row's identity, which firstPorts reads back after sorting.
DevServerInfo inProject(std::optional<QString> project, std::optional<QString> checkout,
                        qint64 port) {
    DevServerInfo s = server(QStringLiteral("vite"), {port});
    s.project = std::move(project);
    s.checkout = std::move(checkout);
    return s;
}

// Reduces a row's menu to its action kinds, dividers included, so a whole menu compares as one
// vector.
std::vector<Action> actions(const PanelServerRowModel& m) {
    std::vector<Action> out;
    for (const auto& e : m.menu)
        out.push_back(e.action);
    return out;
}

// Lists each row's port in group order, which exposes the sorted order. It dereferences the port,
// so it only suits rows built from servers with at least one port.
std::vector<qint64> firstPorts(const PanelRunningModel& m) {
    std::vector<qint64> out;
    for (const auto& g : m.groups)
        for (const auto& r : g.rows)
            out.push_back(*r.identity.port);
    return out;
}

// A runner with the given name and optional kind and a non-empty folder. The service row falls
// back to that folder when there is no job or detail.
RunnerInfo runner(const QString& name, std::optional<QString> kind = std::nullopt) {
    RunnerInfo r;
    r.name = name;
    r.kind = std::move(kind);
    r.dir = QStringLiteral("~/runners/one");
    return r;
}

} // namespace

// vite counts as a browser server: both URLs and the help point at the first port only, while the
// ports text lists every port with a leading colon. With a pid and a browser address the menu has
// five entries, a divider set before the destructive stop.
TEST(PanelServerRowModel, ViteWithTwoPortsOpensItsFirstPort) {
    const auto m = PanelServerRowModel::make(server("vite", {5173, 5174}));
    EXPECT_EQ(m.kind, "vite");
    EXPECT_EQ(m.portsText, ":5173 :5174");
    EXPECT_EQ(m.localURL, QUrl("http://localhost:5173"));
    EXPECT_EQ(m.browserURL, QUrl("http://localhost:5173"));
    EXPECT_EQ(m.help, "Open localhost:5173 in your browser");
    EXPECT_EQ(actions(m), (std::vector<Action>{Action::openInBrowser, Action::copyLink,
                                               Action::pause, Action::divider, Action::stop}));
    EXPECT_EQ(m.menu[0].title, "Open in Browser");
    EXPECT_EQ(m.menu[1].title, "Copy Link");
    EXPECT_EQ(m.menu[2].title, "Pause");
    EXPECT_EQ(m.menu[4].title, QStringLiteral("Stop Server\u2026"));
    EXPECT_TRUE(m.menu[4].destructive);
    EXPECT_EQ(m.pid, 4242);
    EXPECT_EQ(m.pauseSymbol, "pause.fill");
    EXPECT_EQ(m.pauseLabel, "Pause");
    EXPECT_FALSE(m.resumes);
    EXPECT_EQ(m.stopLabel, QStringLiteral("Stop\u2026"));
    EXPECT_EQ(m.stopQuestion, "Stop vite :5173?");
    EXPECT_EQ(m.stopDetail, "Ends everything it started");
    EXPECT_TRUE(m.marks.empty());
    EXPECT_EQ(m.memory.text, "0.4 GB");
    EXPECT_EQ(m.memory.color, PaletteColor::moonText);
    EXPECT_FALSE(m.memory.symbol);
}

// Expo keeps its local URL but gets no browser URL, help or open and copy entries, so its menu
// starts at pause.
TEST(PanelServerRowModel, ExpoAndPausedServersHaveNoOpenEntries) {
    const auto expo = PanelServerRowModel::make(server("Expo", {8081}));
    EXPECT_EQ(expo.localURL, QUrl("http://localhost:8081"));
    EXPECT_FALSE(expo.browserURL);
    EXPECT_TRUE(expo.help.isEmpty());
    EXPECT_EQ(actions(expo), (std::vector<Action>{Action::pause, Action::divider, Action::stop}));

    // A paused server loses its browser address, and its pause entry becomes Resume with a play
    // symbol. It also gains a Paused mark, listed before the mark the exposed flag adds.
    DevServerInfo s = server("vite", {5173});
    s.paused = true;
    s.exposed = true;
    // Figures that would show growth on a running server.
    s.gb = 2.4;
    s.gbWas = 1.2;
    s.gbWasMin = 20;
    const auto paused = PanelServerRowModel::make(s);
    EXPECT_FALSE(paused.browserURL);
    EXPECT_EQ(actions(paused), (std::vector<Action>{Action::pause, Action::divider, Action::stop}));
    EXPECT_EQ(paused.menu[0].title, "Resume");
    EXPECT_TRUE(paused.resumes);
    EXPECT_EQ(paused.pauseSymbol, "play.fill");
    EXPECT_EQ(paused.pauseLabel, "Resume");
    ASSERT_EQ(paused.marks.size(), 2u);
    EXPECT_EQ(paused.marks[0], (PanelServerRowModel::Mark{"pause.fill", "Paused"}));
    EXPECT_EQ(paused.marks[1], (PanelServerRowModel::Mark{"wifi", "Reachable from other devices"}));
    // The growth figures are ignored while paused: memory shows plain gigabytes in moonText with
    // no symbol or help.
    EXPECT_EQ(paused.memory, (PanelServerRowModel::Memory{std::nullopt, "2.4 GB",
                                                          PaletteColor::moonText, QString()}));
}

// Without a pid the pause, divider and stop entries disappear, leaving only open and copy. Without
// any port there is no address or help, and the stop question drops the port.
TEST(PanelServerRowModel, NoPidMeansNoControlsAndNoPortMeansNoAddress) {
    const auto noPid = PanelServerRowModel::make(server("vite", {5173}, std::nullopt));
    EXPECT_FALSE(noPid.pid);
    EXPECT_EQ(actions(noPid), (std::vector<Action>{Action::openInBrowser, Action::copyLink}));

    const auto noPort = PanelServerRowModel::make(server("worker", {}));
    EXPECT_FALSE(noPort.localURL);
    EXPECT_FALSE(noPort.browserURL);
    EXPECT_TRUE(noPort.help.isEmpty());
    EXPECT_TRUE(noPort.portsText.isEmpty());
    EXPECT_EQ(noPort.stopQuestion, "Stop worker?");
    EXPECT_EQ(actions(noPort), (std::vector<Action>{Action::pause, Action::divider, Action::stop}));

    // A pid that cannot name one process never reaches the buttons: 0 and negative values
    // address process groups, and a value beyond 32 bits would be cut to another pid.
    for (qint64 bad : {qint64(0), qint64(-1), qint64(1) << 32}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PanelServerRowModel::make(server("vite", {5173}, bad)).pid);
    }
}

// Growth from 1.2 to 2.4 GB over 20 minutes shows an up arrow in glow with an explanatory help
// text. From 2.0 to 2.4 GB it does not qualify and falls back to plain gigabytes. A core busy for
// 12 minutes at 150% shows the percentage instead of gigabytes. Gigabytes print with one decimal:
// 2.44 gives 2.4 and 0.04 gives 0.0.
TEST(PanelServerRowModel, MemoryShowsStrainOrPlainGigabytes) {
    struct Case {
        const char* what;
        double gb;
        std::optional<double> gbWas;
        std::optional<qint64> gbWasMin, busyMin;
        qint64 cpu;
        PanelServerRowModel::Memory memory;
    };
    const std::vector<Case> cases = {
        {"growing",
         2.4,
         1.2,
         20,
         std::nullopt,
         3,
         {"arrow.up.right", "2.4 GB", PaletteColor::glow,
          "Its memory keeps growing. From 1.2 GB to 2.4 GB in the last 20m. Restarting it gives "
          "the memory back."}},
        {"grew too little",
         2.4,
         2.0,
         20,
         std::nullopt,
         3,
         {std::nullopt, "2.4 GB", PaletteColor::moonText, QString()}},
        {"a core flat out",
         0.3,
         std::nullopt,
         std::nullopt,
         12,
         150,
         {"speedometer", "150%", PaletteColor::glow,
          "A core flat out. It has kept a full core busy for 12m. Pausing or restarting it stops "
          "the heat."}},
        {"one decimal",
         2.44,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0,
         {std::nullopt, "2.4 GB", PaletteColor::moonText, QString()}},
        {"rounds to zero",
         0.04,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         0,
         {std::nullopt, "0.0 GB", PaletteColor::moonText, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevServerInfo s = server("vite", {5173});
        s.gb = c.gb;
        s.gbWas = c.gbWas;
        s.gbWasMin = c.gbWasMin;
        s.busyMin = c.busyMin;
        s.cpu = c.cpu;
        // memoryOf is called directly, so only the memory rule is exercised and not the rest of
        // the row.
        const auto m = PanelServerRowModel::memoryOf(s);
        EXPECT_EQ(m.symbol, c.memory.symbol);
        EXPECT_EQ(m.text, c.memory.text);
        EXPECT_EQ(m.color, c.memory.color);
        EXPECT_EQ(m.help, c.memory.help);
    }
}

// The location line shows the folder when there is no project. It is hidden for a server at its
// project's root, and shows the subdirectory when one is set.
TEST(PanelServerRowModel, LocationLineAndTheGalleryQuestion) {
    DevServerInfo s = server("vite", {3000, 3001});
    s.dir = QStringLiteral("~/a/rather/long/folder/of/a/server/without/any/project");
    EXPECT_EQ(PanelServerRowModel::make(s).location, s.dir);
    s.project = QStringLiteral("web");
    EXPECT_FALSE(PanelServerRowModel::make(s).location);
    s.subdir = QStringLiteral("apps/site");
    EXPECT_EQ(PanelServerRowModel::make(s).location, QStringLiteral("apps/site"));

    // Only an inert program with the fixture set on one of the server's ports asks at once.
    EXPECT_TRUE(PanelServerRowModel::startsAsking(s.ports, true, 3001));
    // All three conditions are needed: the inert flag, a fixture port, and that port being one of
    // the server's. A false flag, a port outside 3000 and 3001, or no port at all each return
    // false.
    EXPECT_FALSE(PanelServerRowModel::startsAsking(s.ports, false, 3001));
    EXPECT_FALSE(PanelServerRowModel::startsAsking(s.ports, true, 5173));
    EXPECT_FALSE(PanelServerRowModel::startsAsking(s.ports, true, std::nullopt));
}

TEST(PanelRunningModel, SortsGroupsAndCounts) {
    // In project web: main on 5173, feature-x on 3000, no checkout on 4000: the port decides
    // between the first two keys, and an absent checkout is not "main".
    {
        AgentKit kit;
        kit.servers = {inProject("web", "main", 5173), inProject("web", "feature-x", 3000),
                       inProject("web", std::nullopt, 4000)};
        const auto m = PanelRunningModel::make(kit);
        // The server without a checkout sorts first, then main, then feature-x, even though
        // feature-x has the lowest port. Each checkout gets its own group.
        EXPECT_EQ(firstPorts(m), (std::vector<qint64>{4000, 5173, 3000}));
        ASSERT_EQ(m.groups.size(), 3u);
        // The main checkout is titled "main checkout", while any other checkout shows its bare
        // name.
        EXPECT_EQ(m.groups[1].title, "web" + dot + "main checkout");
        EXPECT_EQ(m.groups[2].title, "web" + dot + "feature-x");
        EXPECT_EQ(m.count, 3);
        EXPECT_TRUE(m.background.empty());
    }
    // Projects api and web, then the server of no project under its folder.
    {
        // Projects sort by name, api before web, whatever the snapshot order. A project without a
        // checkout is titled by its name plus a trailing separator, and the project-less server
        // comes last under its folder.
        AgentKit kit;
        DevServerInfo loose = inProject(std::nullopt, std::nullopt, 8000);
        loose.dir = QStringLiteral("~/scratch");
        kit.servers = {inProject("web", std::nullopt, 5173), loose,
                       inProject("api", std::nullopt, 9000)};
        const auto m = PanelRunningModel::make(kit);
        ASSERT_EQ(m.groups.size(), 3u);
        EXPECT_EQ(m.groups[0].title, "api" + dot);
        EXPECT_EQ(m.groups[1].title, "web" + dot);
        EXPECT_EQ(m.groups[2].title, "~/scratch");
    }
    // Equal keys keep the snapshot's order.
    {
        AgentKit kit;
        // b copies a, so both sort keys tie; only the kind differs, which shows the sort keeps
        // input order for equal keys.
        DevServerInfo a = inProject("web", "main", 5173), b = a;
        a.kind = QStringLiteral("first");
        b.kind = QStringLiteral("second");
        kit.servers = {a, b};
        const auto m = PanelRunningModel::make(kit);
        ASSERT_EQ(m.groups.size(), 1u);
        EXPECT_EQ(m.groups[0].rows[0].kind, "first");
        EXPECT_EQ(m.groups[0].rows[1].kind, "second");
    }
}

TEST(PanelRunningModel, MergedRunnersStillCountOneByOne) {
    AgentKit kit;
    kit.servers = {inProject("web", "main", 5173), inProject("api", "main", 3000)};
    RunnerInfo chrome = runner("Chrome for Testing", "Playwright");
    // The two identical Chrome runners merge into one background row marked ×2. The count still
    // adds each one: 2 servers + 3 runners = 5.
    kit.runners = {chrome, chrome, runner("runner-1", "GitHub")};
    const auto m = PanelRunningModel::make(kit);
    EXPECT_EQ(m.count, 5);
    EXPECT_EQ(m.countText(), "5");
    ASSERT_EQ(m.background.size(), 2u);
    EXPECT_EQ(m.background[0].multiplier, QStringLiteral("\u00D72"));
    EXPECT_FALSE(m.background[1].multiplier);
    EXPECT_TRUE(m.drawn());

    // Runners only: no server group, the background rows straight away.
    AgentKit runnersOnly;
    runnersOnly.runners = {runner("runner-1", "GitHub")};
    const auto r = PanelRunningModel::make(runnersOnly);
    EXPECT_TRUE(r.groups.empty());
    EXPECT_EQ(r.background.size(), 1u);
    EXPECT_EQ(r.backgroundTitle, "Background");

    // With nothing running, the card is not drawn.
    EXPECT_FALSE(PanelRunningModel::make(AgentKit{}).drawn());
}

TEST(PanelRunningModel, StrainMarkFollowsTheServers) {
    AgentKit kit;
    DevServerInfo growing = inProject("web", "main", 5173);
    growing.gb = 2.4;
    growing.gbWas = 1.2;
    growing.gbWasMin = 20;
    // servers is an optional vector, which is why the next change goes through ->.
    kit.servers = {inProject("api", "main", 3000), growing};
    // One growing, unpaused server is enough to set the card's strain mark; pausing it clears the
    // mark.
    EXPECT_TRUE(PanelRunningModel::make(kit).strained);
    kit.servers->back().paused = true; // a paused server shows no strain
    EXPECT_FALSE(PanelRunningModel::make(kit).strained);
}

TEST(PanelServiceRowModel, StatusLinesTakeTheFirstRuleThatApplies) {
    // A runner at work: the job's title line, and where it stands.
    RunnerInfo busy = runner("runner-1", "GitHub");
    busy.step = QStringLiteral("Run tests");
    // The job title joins name, workflow and elapsed minutes: "build · CI · 3m". The where line
    // joins PR number, current step and branch.
    busy.job = RunnerJob{
        .name = "build", .workflow = "CI", .branch = "feature", .pr = 42, .startedMin = 3};
    // The second argument is how many runners merged into this row: 1 gives no multiplier and 2
    // gives ×2.
    const auto b = PanelServiceRowModel::make(busy, 1);
    EXPECT_EQ(b.status, PanelServiceRowModel::Status::job);
    EXPECT_EQ(b.jobTitle, "build" + dot + "CI" + dot + "3m");
    RunnerInfo fresh = busy; // just started, no workflow: the name and at least a minute
    fresh.job = RunnerJob{.name = "lint", .startedMin = 0};
    // With no workflow the title skips that part, and 0 minutes shows as 1m.
    EXPECT_EQ(PanelServiceRowModel::make(fresh, 1).jobTitle, "lint" + dot + "1m");
    EXPECT_EQ(b.jobWhere, "#42" + dot + "Run tests" + dot + "feature");
    EXPECT_FALSE(b.multiplier);

    struct Case {
        std::optional<QString> result;
        std::optional<qint64> endedMin;
        QString word;
        PaletteColor color;
        QString tail;
    };
    // Each result maps to a word and a colour. Ended minutes give the tail: 5 gives "5m ago", 90
    // gives "1h ago" and 0 gives "just now", while no time gives no tail. No result reads "ended".
    const std::vector<Case> cases = {
        {"Succeeded", 5, "passed", PaletteColor::okGreen, dot + "5m ago"},
        {"Failed", std::nullopt, "failed", PaletteColor::alert, ""},
        {"Canceled", 90, "cancelled", PaletteColor::moonText, dot + "1h ago"},
        {"Skipped", 0, "skipped", PaletteColor::moonText, dot + "just now"},
        {std::nullopt, std::nullopt, "ended", PaletteColor::moonText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        RunnerInfo idle = runner("runner-1", "GitHub");
        idle.lastJob = RunnerJob{.name = "build", .result = c.result, .endedMin = c.endedMin};
        const auto m = PanelServiceRowModel::make(idle, 1);
        EXPECT_EQ(m.status, PanelServiceRowModel::Status::lastJob);
        EXPECT_EQ(m.lastLead, "last: build" + dot);
        EXPECT_EQ(m.outcomeWord, c.word);
        EXPECT_EQ(m.outcomeColor, c.color);
        EXPECT_EQ(m.lastTail, c.tail);
    }

    // Then the detail, even empty, else a folder that is not empty, else nothing.
    RunnerInfo other = runner("Chrome for Testing");
    // An empty but present detail still wins over the folder and yields an empty detail line.
    other.detail = QString();
    const auto d = PanelServiceRowModel::make(other, 2);
    EXPECT_EQ(d.status, PanelServiceRowModel::Status::detail);
    EXPECT_EQ(d.detail, "");
    EXPECT_EQ(d.multiplier, QStringLiteral("\u00D72"));
    EXPECT_EQ(d.logoKind, "Chrome for Testing"); // no kind: the logo goes by the name
    other.detail.reset();
    // With no detail, the folder fills the line.
    EXPECT_EQ(PanelServiceRowModel::make(other, 1).detail, "~/runners/one");
    other.dir.clear();
    // An empty folder as well leaves no status line.
    EXPECT_EQ(PanelServiceRowModel::make(other, 1).status, PanelServiceRowModel::Status::none);
}

// The quiet line appears only when there is no job and no developer part. Any developer part, even
// an empty one, yields a running model and suppresses the quiet line.
TEST(DeveloperTabModel, QuietLineOnlyWithoutJobsAndWithoutADeveloperPart) {
    MachineStatus bare;
    MachineStatus developer;
    // An empty AgentKit marks the developer part as present, though it holds nothing.
    developer.agentkit = AgentKit{};
    struct Case {
        const char* what;
        std::optional<MachineStatus> status;
        bool anyJob;
        bool running;
        bool quiet;
    };
    const std::vector<Case> cases = {
        {"no snapshot, no job", std::nullopt, false, false, true},
        {"no snapshot, jobs", std::nullopt, true, false, false},
        {"no developer part, jobs", bare, true, false, false},
        {"no developer part, no job", bare, false, false, true},
        {"empty developer part, no job", developer, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto m = DeveloperTabModel::make(c.status, c.anyJob);
        EXPECT_EQ(bool(m.running), c.running);
        EXPECT_EQ(m.quiet.has_value(), c.quiet);
        if (m.quiet) {
            EXPECT_EQ(*m.quiet, "No agents, servers or runners right now");
        }
        if (m.running) {
            // The running model exists for an empty developer part, but it has nothing to draw.
            EXPECT_FALSE(m.running->drawn());
        }
    }
}
