// The main-window pages' rules from plain tables: the Apps page's identities, search, sort,
// count, cells and empty forms; the server table's height, folder cell, buttons and the
// confirmation that follows its server; the Developer page's sections; the Mac page's items.

#include "ui/window/pages/model/WindowAppsModel.h"
#include "ui/window/pages/model/WindowDeveloperModel.h"
#include "ui/window/pages/model/WindowMacModel.h"
#include "ui/window/pages/model/WindowServerTableModel.h"
#include "workspace/RunningGrouping.h"

#include <gtest/gtest.h>

namespace {

using Column = WindowAppsModel::Column;
using Order = WindowAppsModel::SortOrder;

// Builds an app whose lead is its own title; memory and process count have defaults, so a sort
// case only changes the figure it tests.
AppInfo app(const QString& title, qint64 cpu, double gb = 0.5, qint64 procs = 1) {
    AppInfo a;
    a.title = title;
    a.cpu = cpu;
    a.gb = gb;
    a.procs = procs;
    a.lead = title;
    return a;
}

// Sets only a name and memory. A row made from it therefore has no CPU figure, which the sort and
// cell cases rely on.
MachineStatus::RAM::Proc proc(const QString& name, double gb) {
    MachineStatus::RAM::Proc p;
    p.name = name;
    p.gb = gb;
    return p;
}

// Row titles in display order, so one comparison checks a whole ordering and the filter together.
QStringList titles(const WindowAppsModel& m) {
    QStringList out;
    for (const AppTableRow& r : m.rows)
        out << r.row.title;
    return out;
}

// A row with nothing but a title, which is all the identity and cell cases read.
ProcessRow titled(const QString& title) {
    ProcessRow r;
    r.title = title;
    return r;
}

// Every server gets the folder "~/code/shop/web", which is why the pid-less identity later ends in
// that folder. A checkout of "main" is set only when a project is given, so passing no project
// leaves both unset.
DevServerInfo server(const QString& kind, std::vector<qint64> ports, std::optional<qint64> pid,
                     std::optional<QString> project = QStringLiteral("shop")) {
    DevServerInfo s;
    s.kind = kind;
    s.ports = std::move(ports);
    s.dir = QStringLiteral("~/code/shop/web");
    s.gb = 0.4;
    s.pid = pid;
    s.project = std::move(project);
    if (s.project) s.checkout = QStringLiteral("main");
    return s;
}

// The section's project and checkout come from the first server, so the list must not be empty
// because front() is read.
CheckoutGroup group(std::vector<DevServerInfo> servers) {
    CheckoutGroup g;
    g.project = servers.front().project;
    g.checkout = servers.front().checkout;
    g.servers = std::move(servers);
    return g;
}

// Searches every section in turn and returns nullptr when the id is absent; callers dereference
// the result, so they only ask for ids they know are shown.
const WindowServerTableModel::Row* rowWithId(const WindowServerTableModel& m, const QString& id) {
    for (const auto& s : m.sections)
        for (const auto& r : s.rows)
            if (r.id == id) return &r;
    return nullptr;
}

// Ids of asking rows in section-then-row order; an empty result means no row carries the question.
std::vector<QString> confirmingIds(const WindowServerTableModel& m) {
    std::vector<QString> out;
    for (const auto& s : m.sections)
        for (const auto& r : s.rows)
            if (r.confirming) out.push_back(r.id);
    return out;
}

// Runners share one folder and memory figure, so only name and kind tell two of them apart.
RunnerInfo service(const QString& name, std::optional<QString> kind) {
    RunnerInfo r;
    r.name = name;
    r.kind = std::move(kind);
    r.dir = QStringLiteral("~/code/shop");
    r.gb = 0.3;
    return r;
}

// Every job starts and changes state at the same instant, 2,000,000,000 seconds after the epoch,
// and its title repeats its id.
Job job(const QString& id, Job::State state) {
    Job j;
    j.id = id;
    j.source = QStringLiteral("Claude Code");
    j.title = id;
    j.state = state;
    j.startedAt = j.since = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
    return j;
}

// Ten minutes (600 seconds) after every test job started.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(2'000'000'600, Qt::UTC);

} // namespace

// Worked through: the first "node" is "node" and the second is "node#1". The title "vite#1" claims
// "vite#1", so the next plain "vite" gets "vite#2". The title "node#1" finds that identity already
// taken and is numbered on from it, giving "node#1#1".
TEST(AppTableRow, RepeatedIdentitiesAreNumberedAndNeverCollide) {
    const std::vector<ProcessRow> rows{titled("node"),  titled("node"),   titled("vite"),
                                       titled("node"),  titled("vite#1"), titled("vite"),
                                       titled("node#1")};
    std::vector<QString> ids;
    for (const AppTableRow& r : AppTableRow::rows(rows))
        ids.push_back(r.id);
    // A title that itself ends in "#1" takes that identity first; the numbered one moves on.
    EXPECT_EQ(ids, (std::vector<QString>{"node", "node#1", "vite", "node#2", "vite#1", "vite#2",
                                         "node#1#1"}));
}

TEST(WindowAppsModel, EmptyFormsAndTheHeadingCount) {
    // With no snapshot yet, the heading has no count at all rather than zero.
    const auto none = WindowAppsModel::make(std::nullopt, {}, {});
    EXPECT_EQ(none.heading, (PageHeading{"Apps", std::nullopt}));
    EXPECT_FALSE(none.table);
    EXPECT_EQ(none.quiet, QStringLiteral("Reading this computer\u2026"));

    MachineStatus status;
    // A default snapshot has no app list and no memory users: the count is 0 and the page shows
    // the quiet line instead of the table.
    const auto nothing = WindowAppsModel::make(status, {}, {});
    EXPECT_EQ(nothing.heading.count, 0);
    EXPECT_FALSE(nothing.table);
    EXPECT_EQ(nothing.quiet, QStringLiteral("Nothing busy right now"));

    // An app list that is present but empty still shows the table. What matters is whether the
    // list is there, not how long it is.
    status.apps = std::vector<AppInfo>{};
    const auto empty = WindowAppsModel::make(status, {}, {});
    EXPECT_TRUE(empty.table);
    EXPECT_FALSE(empty.quiet);
    EXPECT_EQ(empty.heading.count, 0);

    // With the app list removed, memory users alone bring the table back, and each one counts as a
    // row.
    status.apps.reset();
    status.ram.top = {proc("postgres", 1.2)};
    const auto memoryOnly = WindowAppsModel::make(status, {}, {});
    EXPECT_TRUE(memoryOnly.table);
    EXPECT_EQ(memoryOnly.heading.count, 1);
}

TEST(WindowAppsModel, SearchTrimsAndMatchesEveryNamedText) {
    MachineStatus status;
    AppInfo code = app("Code", 30);
    code.icon = QStringLiteral("com.example.code");
    code.appName = QStringLiteral("Code Editor");
    AppInfo helper = app("Code Helper", 5);
    // Sharing the icon folds the helper into Code's row, which is then titled "Code Editor" and
    // lists both as members. That is why "helper" finds that row.
    helper.icon = code.icon;
    AppInfo vite = app("vite", 20);
    vite.tool = QStringLiteral("Vite");
    vite.pkg = QStringLiteral("storefront-web");
    vite.place = QStringLiteral("shop \u00B7 main");
    status.apps = std::vector<AppInfo>{code, helper, vite, app("Safari", 3)};
    status.ram.top = {proc("postgres", 1.2)};

    struct Case {
        QString query;
        QStringList rows;
    };
    const std::vector<Case> cases{
        {"", {"Code Editor", "vite", "Safari", "postgres"}},
        {" \t ", {"Code Editor", "vite", "Safari", "postgres"}},
        {"  helper\t", {"Code Editor"}}, // a member's name, any case
        {"VITE", {"vite"}},              // the tool
        {"storefront", {"vite"}},        // the package
        {"SHOP", {"vite"}},              // the place
        {"post", {"postgres"}},
        {"code\n", {}}, // line breaks are kept
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        const auto m = WindowAppsModel::make(status, c.query, {});
        EXPECT_EQ(titles(m), c.rows) << c.query.toStdString();
        // The heading counts only the rows that survive the search. The table stays shown even
        // when nothing matches, so a miss shows an empty table rather than the quiet line.
        EXPECT_EQ(m.heading.count, c.rows.size()) << c.query.toStdString();
        EXPECT_TRUE(m.table);
    }
}

TEST(WindowAppsModel, SortsByEachColumnWithRowsWithoutCPULastByDefault) {
    MachineStatus status;
    status.apps = std::vector<AppInfo>{app("beta", 40, 0.5, 3), app("Alpha", 120, 2.0, 1),
                                       app("gamma", 0, 1.0, 9)};
    status.ram.top = {proc("zeta", 4.0), proc("Delta", 0.1)};

    struct Case {
        Order order;
        QStringList rows;
    };
    // Default CPU-descending gives 120, 40, 0, then the memory-only rows. With CPU ascending,
    // those rows come first instead, below 0. Name order ignores case (Alpha, beta, Delta). Memory
    // ascending runs 0.1, 0.5, 1.0, 2.0, 4.0. With processes descending (9, 3, 1), the memory-only
    // rows come last.
    const std::vector<Case> cases{
        {{}, {"Alpha", "beta", "gamma", "zeta", "Delta"}},
        {{Column::cpu, true}, {"zeta", "Delta", "gamma", "beta", "Alpha"}},
        {{Column::name, true}, {"Alpha", "beta", "Delta", "gamma", "zeta"}},
        {{Column::name, false}, {"zeta", "gamma", "Delta", "beta", "Alpha"}},
        {{Column::memory, true}, {"Delta", "beta", "gamma", "Alpha", "zeta"}},
        {{Column::processes, false}, {"gamma", "beta", "Alpha", "zeta", "Delta"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titles(WindowAppsModel::make(status, {}, c.order)), c.rows)
            << int(c.order.column) << c.order.ascending;

    // A click on a new header sorts ascending; on the same header it reverses.
    const Order start;
    // The default order is CPU descending. Clicking CPU again therefore turns it ascending, while
    // a different column starts ascending.
    EXPECT_EQ(start, (Order{Column::cpu, false}));
    EXPECT_EQ(start.clicked(Column::cpu), (Order{Column::cpu, true}));
    EXPECT_EQ(start.clicked(Column::name), (Order{Column::name, true}));
    EXPECT_EQ(start.clicked(Column::name).clicked(Column::name), (Order{Column::name, false}));
}

TEST(WindowAppsModel, CellsOfARow) {
    struct Case {
        std::optional<int64_t> cpu;
        QString text;
        std::optional<PaletteColor> color;
    };
    const std::vector<Case> cases{
        {std::nullopt, "-", std::nullopt}, {0, "0%", std::nullopt},
        {99, "99%", std::nullopt},         {100, "100%", PaletteColor::glow},
        {780, "780%", PaletteColor::glow},
    };
    // Figures from 100% up are coloured with the glow colour, 99% is not, and a missing figure
    // reads "-".
    for (const Case& c : cases) {
        ProcessRow row = titled("node");
        row.cpu = c.cpu;
        const auto cells = WindowAppsModel::cells(row);
        EXPECT_EQ(cells.cpuText, c.text);
        EXPECT_EQ(cells.cpuColor, c.color) << c.text.toStdString();
    }
    ProcessRow row = titled("Code");
    row.members = {"Code", "Code Helper"};
    row.gb = 1.25;
    row.procs = 12;
    // Members are joined with ", ". Memory shows one decimal, so 1.25 reads "1.2 GB". The process
    // count is the plain number.
    const auto cells = WindowAppsModel::cells(row);
    EXPECT_EQ(cells.subtitle, QStringLiteral("Code, Code Helper"));
    EXPECT_EQ(cells.memoryText, "1.2 GB");
    EXPECT_EQ(cells.processesText, "12");
}

TEST(WindowServerTableModel, Heights) {
    // One section holding one server is 104 high; two sections holding three servers in all are
    // 206.
    EXPECT_EQ(WindowServerTableModel::make({group({server("vite", {5173}, 1)})}, {}).height, 104);
    EXPECT_EQ(WindowServerTableModel::make(
                  {group({server("vite", {5173}, 1)}),
                   group({server("api", {3000}, 2, "api"), server("web", {3001}, 3, "api")})},
                  {})
                  .height,
              206);
}

TEST(WindowServerTableModel, IdentitiesFoldersAndButtons) {
    DevServerInfo atRoot = server("Next.js", {3000}, 10);
    DevServerInfo below = server("vite", {5173, 5174}, 11);
    below.subdir = QStringLiteral("apps/web");
    DevServerInfo loose = server("worker", {8080}, std::nullopt, std::nullopt);
    loose.dir = QStringLiteral("~/scratch/worker");
    DevServerInfo noPort = server("worker", {}, std::nullopt, std::nullopt);
    noPort.dir = QStringLiteral("~/scratch/other");
    DevServerInfo expo = server("Expo", {8081}, 12);
    DevServerInfo paused = server("node", {4000}, 13);
    paused.paused = true;

    struct Case {
        DevServerInfo server;
        QString id, folder;
        bool open, process;
        QString pauseSymbol, pauseLabel;
    };
    // A server with a pid is known by that pid. Without one, it is known by kind, first port and
    // folder, with 0 standing in for the port when there is none. Open needs a port, is absent for
    // the expo kind and for a paused server, and process buttons need a pid.
    const std::vector<Case> cases{
        {atRoot, "10", "", true, true, "pause.fill", "Pause"},
        {below, "11", "apps/web", true, true, "pause.fill", "Pause"},
        {loose, "worker|8080|~/scratch/worker", "~/scratch/worker", true, false, "pause.fill",
         "Pause"},
        {noPort, "worker|0|~/scratch/other", "~/scratch/other", false, false, "pause.fill",
         "Pause"},
        {expo, "12", "", false, true, "pause.fill", "Pause"},
        {paused, "13", "", false, true, "play.fill", "Resume"},
    };
    for (const Case& c : cases) {
        const auto m = WindowServerTableModel::make({group({c.server})}, {});
        ASSERT_EQ(m.sections.size(), 1u);
        const auto& row = m.sections[0].rows.at(0);
        const std::string name = c.id.toStdString();
        EXPECT_EQ(row.id, c.id);
        EXPECT_EQ(row.folderText, c.folder) << name;
        EXPECT_EQ(row.folderHelp, c.folder) << name;
        EXPECT_EQ(row.hasOpen(), c.open) << name;
        EXPECT_EQ(row.hasProcessButtons(), c.process) << name;
        EXPECT_EQ(row.server.pauseSymbol, c.pauseSymbol) << name;
        EXPECT_EQ(row.server.pauseLabel, c.pauseLabel) << name;
    }
    // Each port gets a leading colon and they are joined by spaces. The browser link and its help
    // use only the first port, 5173.
    const auto m = WindowServerTableModel::make({group({below})}, {});
    const auto& row = m.sections[0].rows[0];
    EXPECT_EQ(row.server.portsText, ":5173 :5174");
    EXPECT_EQ(*row.server.browserURL, QUrl("http://localhost:5173"));
    EXPECT_EQ(row.server.help, "Open localhost:5173 in your browser");
    EXPECT_EQ(m.sections[0].title, group({below}).title());
}

TEST(WindowServerTableModel, TheConfirmationFollowsTheServersIdentity) {
    const DevServerInfo a = server("vite", {5173}, 100);
    const DevServerInfo b = server("api", {3000}, 200, "api");
    const DevServerInfo loose = server("worker", {8080}, std::nullopt, std::nullopt);

    // The second argument is the id being asked about, so only the row whose id is "200" turns
    // into the question.
    auto m = WindowServerTableModel::make({group({a}), group({b})}, QStringLiteral("200"));
    EXPECT_EQ(confirmingIds(m), std::vector<QString>{"200"});
    const auto* asked = rowWithId(m, "200");
    // The cell holds the short question, while its help names the kind and first port in full.
    EXPECT_EQ(asked->folderText, "Stop? Ends everything it started.");
    EXPECT_EQ(asked->folderHelp, "Stop api :3000? Ends everything it started.");
    EXPECT_EQ(rowWithId(m, "100")->folderText, "");

    // Another order of the same servers: the question stays with its server.
    m = WindowServerTableModel::make({group({b, a})}, QStringLiteral("200"));
    EXPECT_EQ(confirmingIds(m), std::vector<QString>{"200"});
    // The server is gone, another stands in its place: nobody is asked.
    DevServerInfo other = b;
    // Changing the pid changes the id to "201", so the asked id "200" no longer matches any row.
    other.pid = 201;
    EXPECT_TRUE(confirmingIds(WindowServerTableModel::make({group({other, a})}, "200")).empty());
    // A server without a pid is known by kind, first port and folder.
    const QString looseId = "worker|8080|~/code/shop/web";
    EXPECT_EQ(confirmingIds(WindowServerTableModel::make({group({loose})}, looseId)),
              std::vector<QString>{looseId});
}

TEST(WindowDeveloperModel, SectionsAndTheQuietLine) {
    MachineStatus empty;
    empty.agentkit = AgentKit{};
    const std::vector<Job> oneJob{job("a", Job::running())};

    // No snapshot and no jobs gives the reading line; jobs alone are enough to replace it.
    const auto reading = WindowDeveloperModel::make(std::nullopt, {}, kNow);
    EXPECT_EQ(reading.quiet, QStringLiteral("Reading this computer\u2026"));
    const auto jobsOnly = WindowDeveloperModel::make(std::nullopt, oneJob, kNow);
    EXPECT_FALSE(jobsOnly.quiet || jobsOnly.servers || jobsOnly.background);
    ASSERT_TRUE(jobsOnly.jobs);
    EXPECT_EQ(jobsOnly.jobs->heading, (PageHeading{"Jobs", 1}));
    EXPECT_EQ(jobsOnly.jobs->rows.size(), 1u);
    // One job row has no divider: dividers sit between rows, as the later counts show (9 for 10
    // rows, 1 for 2).
    EXPECT_EQ(jobsOnly.jobs->dividers(), 0u);
    // An agent kit with nothing in it and a snapshot with no agent kit at all both give the same
    // quiet line.
    EXPECT_EQ(WindowDeveloperModel::make(empty, {}, kNow).quiet,
              QStringLiteral("No agents, servers or runners right now"));
    EXPECT_EQ(WindowDeveloperModel::make(MachineStatus{}, {}, kNow).quiet,
              QStringLiteral("No agents, servers or runners right now"));

    MachineStatus withServers = empty;
    withServers.agentkit->servers = {server("vite", {5173}, 1), server("api", {3000}, 2, "api"),
                                     server("web", {3001}, 3, "api")};
    const auto servers = WindowDeveloperModel::make(withServers, {}, kNow);
    EXPECT_FALSE(servers.quiet || servers.background || servers.jobs);
    ASSERT_TRUE(servers.servers);
    // The heading counts servers (3), not the two checkout groups they fall into. The groups are
    // exactly what RunningGrouping produces from the snapshot.
    EXPECT_EQ(servers.servers->heading, (PageHeading{"Servers", 3}));
    EXPECT_EQ(servers.servers->groups,
              RunningGrouping::checkoutGroups(RunningGrouping::servers(withServers)));
    EXPECT_EQ(servers.servers->groups.size(), 2u);
}

TEST(WindowDeveloperModel, BackgroundCountsBeforeFoldingAndEveryJobIsListed) {
    MachineStatus status;
    status.agentkit = AgentKit{};
    const RunnerInfo chrome = service("Chrome for Testing", QStringLiteral("Playwright"));
    // The two identical runners fold into one row marked "×2", yet the heading still counts all
    // three.
    status.agentkit->runners = {chrome, service("runner-1", QStringLiteral("GitHub")), chrome};
    std::vector<Job> jobs;
    for (int i = 0; i < 10; ++i)
        jobs.push_back(job(QStringLiteral("job-%1").arg(i), i % 2 ? Job::done() : Job::failed()));

    const auto m = WindowDeveloperModel::make(status, jobs, kNow);
    ASSERT_TRUE(m.background);
    EXPECT_EQ(m.background->heading, (PageHeading{"Background", 3}));
    ASSERT_EQ(m.background->rows.size(), 2u);
    EXPECT_EQ(m.background->rows[0].multiplier, QStringLiteral("\u00D72"));
    EXPECT_EQ(m.background->dividers(), 1u);
    EXPECT_EQ(m.background->dividerInset, 43);
    ASSERT_TRUE(m.jobs);
    EXPECT_EQ(m.jobs->heading.count, 10);
    ASSERT_EQ(m.jobs->rows.size(), 10u); // done and failed ones too, without a limit
    EXPECT_EQ(m.jobs->rows[9].id, "job-9");
    EXPECT_EQ(m.jobs->dividers(), 9u);
    EXPECT_EQ(m.jobs->dividerInset, 36);
    EXPECT_FALSE(m.servers || m.quiet);
}

TEST(WindowMacModel, TheSetupSectionComesAndGoesWithTheIssues) {
    using Item = WindowMacModel::Item;
    // With 0 passed, the page has no setup section; with 1, its heading and card sit between the
    // stay-awake controls and the phone-and-settings row.
    EXPECT_EQ(WindowMacModel::make(0).items,
              (std::vector<Item>{Item::stayAwakeHeading, Item::stayAwakeControls,
                                 Item::phoneAndSettings}));
    const auto m = WindowMacModel::make(1);
    EXPECT_EQ(m.items,
              (std::vector<Item>{Item::stayAwakeHeading, Item::stayAwakeControls,
                                 Item::setupHeading, Item::setupCard, Item::phoneAndSettings}));
    EXPECT_EQ(m.stayAwakeHeading, (PageHeading{"Stay awake", std::nullopt}));
    EXPECT_EQ(m.setupHeading, (PageHeading{"Setup", std::nullopt}));
    EXPECT_EQ(m.settingsTitle, QStringLiteral("Settings\u2026"));
}
