// The main-window pages as widgets: the Apps page searches, sorts by its column titles and keeps
// its rows and scroll position across refreshes; the server table asks before it stops and
// keeps its question with the server; the Developer and Mac pages place their items in order
// and pass the person's requests on.

#include "app/AppModel.h"
#include "platform/fake/FakeWorkspace.h"
#include "support/ChildProcess.h"
#include "support/RecordingWindowRouter.h"
#include "ui/AppRig.h"
#include "ui/LogRecorder.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelDivider.h"
#include "ui/panel/model/PanelIssueRowModel.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/RowActionButton.h"
#include "ui/panel/SetupIssuesCard.h"
#include "ui/panel/StopConfirmButtons.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"
#include "ui/window/pages/AppsTable.h"
#include "ui/window/pages/AppsTableHeader.h"
#include "ui/window/pages/AppsTableRowView.h"
#include "ui/window/pages/ServerTableRowView.h"
#include "ui/window/pages/WindowApps.h"
#include "ui/window/pages/WindowDeveloper.h"
#include "ui/window/pages/WindowMac.h"
#include "ui/window/pages/WindowServerTable.h"
#include "workspace/RunningGrouping.h"
#include "ui/panel/PlainToolTip.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Headings as plain labels named after what they say, and a list of every one made.
struct Headings {
    // Every heading the page asked for, in order; the tests read back() to see the latest one.
    std::vector<PageHeading> made;
    // The returned callback captures this, so a Headings must outlive any page using it. The
    // label's name carries title and count, so {"Servers", 2} becomes "heading:Servers 2" and a
    // heading with no count is just "heading:Apps".
    HeadingMaker maker() {
        return [this](const PageHeading& h) {
            made.push_back(h);
            auto* label = new PanelLabel(h.title, 13, FontWeight::semibold);
            label->setObjectName(
                QStringLiteral("heading:") + h.title +
                (h.count ? QStringLiteral(" ") + QString::number(*h.count) : QString()));
            return label;
        };
    }
};

// Delivers pending deferred deletions, so widgets a page replaced are gone before the next lookup
// or count.
void settleDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Renders in both schemes at twice the size, checking the image doubles. PNGs are written only
// when the environment variable names a folder.
void render(QWidget& widget, const QString& name, QSize size) {
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        Theme::apply(&widget, scheme);
        widget.setAutoFillBackground(true);
        widget.resize(size);
        WidgetImage::settle(&widget);
        const QImage image = WidgetImage::render(&widget, 2);
        EXPECT_EQ(image.size(), widget.size() * 2);
        if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + "/" + name + (scheme == Scheme::dark ? "-dark" : "-light") + ".png");
        }
    }
}

// Press and release are sent straight to the widget at the same point, so a click completes
// without an event loop.
void click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// What a page's column holds, in order: "heading:<title> <count>", "table", "card", "quiet".
QStringList items(QWidget& page) {
    // Layout entries that hold no widget, and hidden widgets, are skipped. Anything unrecognised
    // shows up under its class name, so an unexpected item still breaks the comparison.
    QStringList out;
    QLayout* column = page.layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget* w = column->itemAt(i)->widget();
        if (!w || w->isHidden()) continue;
        if (w->objectName().startsWith("heading:"))
            out << w->objectName();
        else if (qobject_cast<WindowServerTable*>(w))
            out << "table";
        else if (qobject_cast<PanelQuiet*>(w))
            out << "quiet:" + static_cast<PanelQuiet*>(w)->text();
        else if (qobject_cast<PanelCard*>(w))
            out << "card";
        else
            out << w->metaObject()->className();
    }
    return out;
}

// Counts descendants at any depth, since findChildren searches recursively by default.
template <class T> int countIn(QWidget* w) {
    return int(w->findChildren<T*>().size());
}

// Unlike the model tests, every app here has two processes.
AppInfo app(const QString& title, qint64 cpu, double gb = 0.5) {
    AppInfo a;
    a.title = title;
    a.cpu = cpu;
    a.gb = gb;
    a.procs = 2;
    a.lead = title;
    return a;
}

// Titles are zero-padded to three digits ("app 007"), so name order follows the number. CPU is
// (i·37 + shift) mod 240. For example, app 000 with shift 5 has CPU 5, which the refresh test
// checks.
MachineStatus appsStatus(int count, int cpuShift = 0) {
    MachineStatus status;
    std::vector<AppInfo> apps;
    for (int i = 0; i < count; ++i)
        apps.push_back(
            app(QStringLiteral("app %1").arg(i, 3, 10, QChar(u'0')), (i * 37 + cpuShift) % 240));
    status.apps = apps;
    return status;
}

QStringList shownTitles(const WindowApps& page) {
    QStringList out;
    for (const AppsTableRowView* r : page.table()->rowViews())
        out << r->row().row.title;
    return out;
}

DevServerInfo server(const QString& kind, qint64 port, std::optional<qint64> pid,
                     std::optional<QString> project = QStringLiteral("shop")) {
    DevServerInfo s;
    s.kind = kind;
    s.ports = {port};
    // Without a project the folder becomes "~/code/scratch", which gives a pid-less server the
    // identity "worker|8080|~/code/scratch".
    s.dir = QStringLiteral("~/code/") + project.value_or(QStringLiteral("scratch"));
    s.gb = 0.6;
    s.pid = pid;
    s.project = std::move(project);
    if (s.project) s.checkout = s.branch = QStringLiteral("main");
    return s;
}

// Runs the same grouping the Developer page uses, so the table gets groups shaped as in
// production.
std::vector<CheckoutGroup> groupsOf(std::vector<DevServerInfo> servers) {
    MachineStatus status;
    status.agentkit = AgentKit{};
    status.agentkit->servers = std::move(servers);
    return RunningGrouping::checkoutGroups(RunningGrouping::servers(status));
}

// A table that remembers every request of its rows.
struct Table {
    // Records each signal's arguments in order, so a test can check that a click emitted exactly
    // one request.
    Table() {
        QObject::connect(&table, &WindowServerTable::stopRequested,
                         [this](int32_t pid) { stops.push_back(pid); });
        QObject::connect(&table, &WindowServerTable::pauseRequested,
                         [this](int32_t pid, bool resume) {
                             pauses.push_back({pid, resume});
                         });
        QObject::connect(&table, &WindowServerTable::openRequested,
                         [this](const QUrl& url) { opened.push_back(url); });
    }
    void show(std::vector<DevServerInfo> servers) {
        // Old row views may be deleted later, so the deletions are delivered before rows are
        // looked up.
        table.setGroups(groupsOf(std::move(servers)));
        settleDeletes();
    }
    // Returns nullptr when no row has that id, so callers assert before using it.
    ServerTableRowView* row(const QString& id) const { return table.rowView(id); }
    std::vector<QString> asking() const {
        std::vector<QString> out;
        for (const ServerTableRowView* r : table.rowViews())
            if (r->row().confirming) out.push_back(r->row().id);
        return out;
    }

    WindowServerTable table;
    std::vector<int32_t> stops;
    std::vector<std::pair<int32_t, bool>> pauses;
    std::vector<QUrl> opened;
};

} // namespace

TEST(WindowApps, EmptyFormsThenSearchAndColumnTitlesSort) {
    LogRecorder log;
    Headings headings;
    WindowApps page(headings.maker());
    page.resize(760, 520);
    // Building the page already made the Apps heading, with no count before any snapshot.
    EXPECT_EQ(headings.made.back(), (PageHeading{"Apps", std::nullopt}));
    EXPECT_TRUE(page.table()->isHidden());
    EXPECT_FALSE(page.quiet()->isHidden());
    EXPECT_EQ(page.quiet()->text(), QStringLiteral("Reading this computer\u2026"));
    EXPECT_EQ(page.searchField()->placeholderText(), "Search apps");

    MachineStatus status;
    AppInfo hot = app("ffmpeg", 780, 2.5);
    hot.tool = QStringLiteral("FFmpeg");
    status.apps = std::vector<AppInfo>{app("Safari", 12), hot, app("Mail", 99, 0.2)};
    status.ram.top = {MachineStatus::RAM::Proc{.name = "postgres", .gb = 1.1}};
    page.setStatus(status);
    EXPECT_FALSE(page.table()->isHidden());
    EXPECT_TRUE(page.quiet()->isHidden());
    // CPU descending: 780, 99, 12. Postgres has no CPU, so it comes last and shows "-" (checked
    // below).
    EXPECT_EQ(shownTitles(page), QStringList({"ffmpeg", "Mail", "Safari", "postgres"}));
    EXPECT_EQ(headings.made.back(), (PageHeading{"Apps", 4}));
    const auto* ffmpeg = page.table()->rowViews()[0];
    EXPECT_EQ(ffmpeg->cpuLabel()->text(), "780%");
    EXPECT_EQ(ffmpeg->cpuLabel()->color(), PaletteColor::glow);
    EXPECT_EQ(page.table()->rowViews()[1]->cpuLabel()->color(), std::nullopt);
    EXPECT_EQ(page.table()->rowViews()[3]->cpuLabel()->text(), "-");
    render(page, "window-apps", {760, 420});

    // The count follows the search; spaces around it do not matter.
    page.searchField()->setText(QStringLiteral("  ffMPEG\t"));
    EXPECT_EQ(shownTitles(page), QStringList({"ffmpeg"}));
    EXPECT_EQ(headings.made.back(), (PageHeading{"Apps", 1}));
    page.searchField()->setText(QString());

    // Clicking a title sorts by it ascending, again reverses it.
    AppsTableHeader* header = page.table()->header();
    // Giving the header the table's width makes the column rects it reports match where the
    // synthetic click lands.
    header->resize(page.table()->width(), AppsTableHeader::height);
    const auto clickTitle = [&](WindowAppsModel::Column column) {
        click(header, header->columnRect(column).center());
    };
    clickTitle(WindowAppsModel::Column::name);
    EXPECT_EQ(page.sortOrder(), (WindowAppsModel::SortOrder{WindowAppsModel::Column::name, true}));
    // Name order ignores case: f, M, p, S.
    EXPECT_EQ(shownTitles(page), QStringList({"ffmpeg", "Mail", "postgres", "Safari"}));
    clickTitle(WindowAppsModel::Column::name);
    EXPECT_EQ(shownTitles(page), QStringList({"Safari", "postgres", "Mail", "ffmpeg"}));
    clickTitle(WindowAppsModel::Column::memory);
    // Memory ascending puts Mail (0.2) ahead of Safari (0.5), postgres (1.1) and ffmpeg (2.5).
    EXPECT_EQ(shownTitles(page).front(), "Mail");
    EXPECT_EQ(header->sortOrder(), page.sortOrder());

    // A snapshot without apps or memory users.
    page.setStatus(MachineStatus{});
    EXPECT_TRUE(page.table()->isHidden());
    EXPECT_EQ(page.quiet()->text(), "Nothing busy right now");
    EXPECT_EQ(headings.made.back(), (PageHeading{"Apps", 0}));
    // A new page starts again with CPU descending and no search.
    WindowApps fresh;
    EXPECT_EQ(fresh.sortOrder(), WindowAppsModel::SortOrder{});
    EXPECT_TRUE(fresh.query().isEmpty());
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(WindowApps, ARefreshKeepsTheRowsTheOrderAndTheScrollPosition) {
    WindowApps page;
    page.resize(760, 400);
    page.setStatus(appsStatus(80));
    page.searchField()->setText("app");
    // Sorting goes through the table's handler directly, with no mouse event involved.
    page.table()->columnClicked(WindowAppsModel::Column::name);
    page.show();
    WidgetImage::settle(&page);
    QScrollBar* bar = page.table()->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Half the maximum, so a reset to the top or a clamp to the end would both show as a changed
    // value.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const std::vector<AppsTableRowView*> before = page.table()->rowViews();

    // Same titles give the same identities, so the existing row views are reused rather than
    // rebuilt, and the scroll position holds.
    page.setStatus(appsStatus(80, 5)); // new figures for the same apps
    WidgetImage::settle(&page);
    EXPECT_EQ(page.table()->rowViews(), before);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(page.sortOrder().column, WindowAppsModel::Column::name);
    EXPECT_EQ(page.query(), "app");
    // After the name sort, row 0 is app 000, whose CPU is now (0 + 5) mod 240 = 5.
    EXPECT_EQ(page.table()->rowViews()[0]->row().row.cpu, 5);
    page.hide();
}

TEST(WindowServerTable, StopAsksFirstThenStopsTheRowsPidOnce) {
    LogRecorder log;
    Table t;
    DevServerInfo paused = server("node", 4000, 300, QStringLiteral("api"));
    paused.paused = true;
    DevServerInfo loose = server("worker", 8080, std::nullopt, std::nullopt);
    t.show({server("vite", 5173, 100), server("Expo", 8081, 200), paused, loose});
    // vite and the expo-kind server share "shop", the paused one is in "api", and the loose one
    // has no project, giving three sections and four rows.
    EXPECT_EQ(t.table.height(), WindowServerTableModel::heightOf(3, 4));

    // Which buttons each row has.
    EXPECT_TRUE(t.row("100")->openButton() && t.row("100")->stopButton());
    EXPECT_FALSE(t.row("200")->openButton()); // Expo
    EXPECT_FALSE(t.row("300")->openButton()); // paused
    EXPECT_EQ(t.row("300")->pauseButton()->symbol(), "play.fill");
    EXPECT_EQ(t.row("300")->pauseButton()->toolTip(), "Resume");
    ServerTableRowView* looseRow = t.row("worker|8080|~/code/scratch");
    ASSERT_TRUE(looseRow);
    EXPECT_TRUE(looseRow->openButton());
    // Without a pid there is nothing to pause or stop, so only Open remains.
    EXPECT_FALSE(looseRow->pauseButton() || looseRow->stopButton());
    EXPECT_EQ(looseRow->folderLabel()->text(), "~/code/scratch");
    EXPECT_EQ(t.row("100")->openButton()->toolTip(),
              PlainToolTip::of("Open localhost:5173 in your browser"));
    t.row("100")->openButton()->click();
    t.row("100")->pauseButton()->click();
    t.row("300")->pauseButton()->click();
    EXPECT_EQ(t.opened, std::vector<QUrl>{QUrl("http://localhost:5173")});
    // Pausing a running server sends false; the paused one sends true, meaning resume.
    EXPECT_EQ(t.pauses, (std::vector<std::pair<int32_t, bool>>{{100, false}, {300, true}}));

    // Stop… on A, then on B: only B asks.
    t.row("100")->stopButton()->click();
    // Asking swaps the stop button for confirm buttons, so the replaced widgets are deleted before
    // the next lookup.
    settleDeletes();
    // A second Stop… moves the question to this row, because only one row asks at a time.
    t.row("200")->stopButton()->click();
    settleDeletes();
    EXPECT_EQ(t.asking(), std::vector<QString>{"200"});
    EXPECT_EQ(t.row("200")->folderLabel()->text(), "Stop? Ends everything it started.");
    EXPECT_EQ(t.row("200")->folderLabel()->color(), PaletteColor::alert);
    EXPECT_EQ(t.row("200")->folderLabel()->toolTip(),
              PlainToolTip::of("Stop Expo :8081? Ends everything it started."));
    // While asking, the row has no stop button of its own; Stop is reached only through the
    // confirm buttons.
    EXPECT_FALSE(t.row("200")->stopButton());
    EXPECT_TRUE(t.row("100")->stopButton());
    render(t.table, "server-table-asking", {640, t.table.height()});

    // Cancel signals nothing.
    t.row("200")->confirmButtons()->cancelButton()->click();
    settleDeletes();
    EXPECT_TRUE(t.asking().empty());
    // Cancel closes the question and emits no stop.
    EXPECT_TRUE(t.stops.empty());

    // Stop… then Stop: exactly one stop of that pid, and the question is closed.
    t.row("100")->stopButton()->click();
    settleDeletes();
    t.row("100")->confirmButtons()->stopButton()->click();
    settleDeletes();
    // Exactly one stop for pid 100 and none for 200, whose question was cancelled.
    EXPECT_EQ(t.stops, std::vector<int32_t>{100});
    EXPECT_TRUE(t.asking().empty());
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(WindowServerTable, TheQuestionStaysWithItsServerAcrossRefreshes) {
    Table t;
    t.show({server("vite", 5173, 100), server("api", 3000, 200, QStringLiteral("api"))});
    t.row("100")->stopButton()->click();
    settleDeletes();

    // New figures and another order: still the same server asks.
    DevServerInfo moved = server("vite", 5173, 100, QStringLiteral("aaa"));
    moved.gb = 1.4;
    // The project now sorts differently and the memory changed, but pid 100 still identifies the
    // same server.
    t.show({moved, server("api", 3000, 200, QStringLiteral("api"))});
    EXPECT_EQ(t.table.rowViews().front()->row().id, "100");
    EXPECT_EQ(t.asking(), std::vector<QString>{"100"});

    // Gone for a snapshot: nobody asks, not even the server now in its place.
    t.show({server("vite", 5173, 101, QStringLiteral("aaa")),
            server("api", 3000, 200, QStringLiteral("api"))});
    // A new pid means a new identity, so the question does not pass to whatever took the old
    // server's place.
    EXPECT_TRUE(t.asking().empty());
    for (ServerTableRowView* r : t.table.rowViews())
        EXPECT_FALSE(r->confirmButtons());
    // Back with the same pid: it asks again, and Stop stops it.
    t.show({moved});
    // The table still holds the asked id through the snapshot where it was missing, so the same
    // pid returning asks again.
    EXPECT_EQ(t.asking(), std::vector<QString>{"100"});
    t.row("100")->confirmButtons()->stopButton()->click();
    // No deletions are delivered first; the stop is recorded at once when Stop is clicked.
    EXPECT_EQ(t.stops, std::vector<int32_t>{100});
}

TEST(WindowServerTable, AStaleOrReusedPidIsRefusedAndTheTableStaysAsItWas) {
    AppRig rig;
    platform::FakeWorkspace workspace;
    // Links opened by the table land in the fake workspace's list instead of a browser; it is
    // uninstalled at the end.
    platform::Workspace::install(&workspace);
    // A live process the scanner never listed (a pid reused by something else), and a pid that
    // names no process any more.
    ChildProcess stranger("/bin/sleep", {"300"});
    ASSERT_TRUE(stranger.started());
    ChildProcess ended("/bin/sleep", {"300"});
    const int32_t stale = ended.pid();
    // Killing and reaping frees the pid, so it now names no process.
    ended.killAndReap();

    WindowServerTable table;
    // Attaching connects the table's requests to the app model, which checks each pid against what
    // it knows.
    table.attach(*rig.model);
    table.setGroups(groupsOf({server("vite", 5173, stranger.pid()), server("api", 3000, stale)}));
    const WindowServerTableModel before = table.model();
    // Each row goes through pause, Stop… and Stop, and deletions are delivered after each step
    // because the buttons are replaced.
    for (const QString& id : {QString::number(stranger.pid()), QString::number(stale)}) {
        table.rowView(id)->pauseButton()->click();
        settleDeletes();
        table.rowView(id)->stopButton()->click();
        settleDeletes();
        table.rowView(id)->confirmButtons()->stopButton()->click();
        settleDeletes();
    }
    QCoreApplication::processEvents();
    // Every request was refused, so the model the table shows is unchanged.
    EXPECT_EQ(table.model(), before);
    EXPECT_FALSE(table.confirming());
    // The stranger got no signal: still running, not stopped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(stranger.pid()));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    // In /proc/<pid>/stat, the state letter follows ") "; R or S means the process is still
    // running or sleeping.
    EXPECT_TRUE(QByteArray("RS").contains(text.at(text.lastIndexOf(')') + 2))) << text.data();
    // The model refuses the stranger's pid even when stop is called directly.
    EXPECT_FALSE(rig.model->process().stop(stranger.pid()));
    // Open needs no pid check, so it still goes through to the workspace.
    table.rowView(QString::number(stranger.pid()))->openButton()->click();
    EXPECT_EQ(workspace.opened, std::vector<QUrl>{QUrl("http://localhost:5173")});
    platform::Workspace::install(nullptr);
}

TEST(WindowDeveloper, SectionsInOrderAndTheTableLastsWhileServersDo) {
    LogRecorder log;
    AppRig rig;
    Headings headings;
    WindowDeveloper page(headings.maker());
    // Before attach and any snapshot, the page shows only the reading line.
    EXPECT_EQ(items(page), QStringList{QStringLiteral("quiet:Reading this computer\u2026")});
    page.attach(*rig.model);

    MachineStatus status;
    status.agentkit = AgentKit{};
    page.setStatus(status);
    EXPECT_EQ(items(page), QStringList{"quiet:No agents, servers or runners right now"});

    RunnerInfo chrome;
    chrome.name = QStringLiteral("Chrome for Testing");
    chrome.kind = QStringLiteral("Playwright");
    chrome.dir = QStringLiteral("~/code/shop");
    RunnerInfo runner = chrome;
    runner.name = QStringLiteral("runner-1");
    runner.kind = QStringLiteral("GitHub");
    // Three runners: the two identical ones fold into one row, giving two rows and one divider
    // under a count of 3.
    status.agentkit->runners = {chrome, runner, chrome};
    status.agentkit->servers = {server("vite", 5173, 100), server("api", 3000, 200, "api")};
    Job job;
    job.id = QStringLiteral("job-1");
    job.source = QStringLiteral("Claude Code");
    job.title = QStringLiteral("shop");
    job.state = Job::done();
    job.startedAt = job.since = QDateTime::currentDateTimeUtc();
    rig.model->jobs().fixture({job});
    page.setStatus(status);
    settleDeletes();
    // Sections come in a fixed order: servers, background, jobs. Each is a heading followed by its
    // table or card.
    EXPECT_EQ(items(page), QStringList({"heading:Servers 2", "table", "heading:Background 3",
                                        "card", "heading:Jobs 1", "card"}));
    EXPECT_EQ(countIn<PanelDivider>(page.backgroundCard()), 1);
    EXPECT_EQ(countIn<PanelDivider>(page.jobsCard()), 0);
    render(page, "window-developer", {720, page.sizeHint().height()});

    // The question survives a refresh; it goes with the table once no server is left.
    WindowServerTable* table = page.serverTable();
    table->askToStop("100");
    page.setStatus(status);
    settleDeletes();
    // A refresh that still has servers keeps the same table widget, so its question survives.
    EXPECT_EQ(page.serverTable(), table);
    EXPECT_EQ(table->confirming(), QStringLiteral("100"));
    status.agentkit->servers->clear();
    page.setStatus(status);
    settleDeletes();
    // With no servers the table is dropped, and its question goes with it.
    EXPECT_EQ(page.serverTable(), nullptr);
    status.agentkit->servers = {server("vite", 5173, 100)};
    page.setStatus(status);
    ASSERT_TRUE(page.serverTable());
    // The new table starts without a question, even though pid 100 is back.
    EXPECT_FALSE(page.serverTable()->confirming());
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(WindowMac, ItemsSetupSectionAndSettings) {
    AppRig rig;
    RecordingWindowRouter router;
    Headings headings;
    WindowMac page(headings.maker());
    page.attach(*rig.model);
    page.resize(900, 600);
    page.show(); // the page follows the setup checks while it is on screen
    const auto names = [&] {
        QStringList out;
        for (QWidget* w : page.shownItems())
            out << (w->objectName().startsWith("heading:") ? w->objectName()
                                                           : w->metaObject()->className());
        return out;
    };

    // Issues come from the setup checks: none but the dismissible ones, dismissed.
    rig.model->setup().fixture(SetupChecks::NotificationStatus::authorized,
                               SetupChecks::LoginItemStatus::enabled);
    for (const SetupIssue& issue : PanelIssueRowModel::current(*rig.model))
        if (issue.dismissible) rig.model->setup().dismiss(issue.kind);
    // Other checks may still report issues on the machine running the test, so the no-setup layout
    // is only checked when none are left.
    const bool anyLeft = !PanelIssueRowModel::current(*rig.model).empty();
    if (!anyLeft) {
        EXPECT_EQ(names(), QStringList({"heading:Stay awake", "StayAwakeControls", "QWidget"}));
        EXPECT_FALSE(page.model().shows(WindowMacModel::Item::setupCard));
    }
    rig.model->setup().fixture(SetupChecks::NotificationStatus::denied,
                               SetupChecks::LoginItemStatus::requiresApproval);
    ASSERT_FALSE(PanelIssueRowModel::current(*rig.model).empty());
    // The last item is the plain phone-and-settings row, reported by class name.
    EXPECT_EQ(names(), QStringList({"heading:Stay awake", "StayAwakeControls", "heading:Setup",
                                    "SetupIssuesCard", "QWidget"}));
    for (QWidget* w : page.shownItems())
        if (!w->objectName().startsWith("heading:")) {
            // Every non-heading item starts at the left edge and is no wider than the model's
            // maximum.
            EXPECT_LE(w->width(), WindowMacModel::maximumWidth) << w->metaObject()->className();
            EXPECT_EQ(w->x(), 0);
        }
    render(page, "window-mac", {720, page.sizeHint().height()});

    page.settingsButton()->click();
    EXPECT_EQ(page.settingsButton()->text(), QStringLiteral("Settings\u2026"));
    // The settings button sends a single "settings" request to the window router.
    EXPECT_EQ(router.calls, QStringList{"settings"});
    // A fix that needs the settings window goes the same way.
    emit page.setupCard()->settingsRequested();
    EXPECT_EQ(router.calls, QStringList({"settings", "settings"}));

    // The iPhone row takes the last row's leading place.
    auto* phone = new PanelLabel(QStringLiteral("iPhone sync off"), 12);
    page.setPhoneRow(phone);
    EXPECT_EQ(phone->parentWidget()->layout()->indexOf(phone), 0);
}
