// The main window on the offscreen platform over a real (not started) model: the title, the
// sidebar and the page for each section, the attention dots, the snapshot refresh counted on
// the window's timer, opening through the router, and the Now page's blocks.

#include "ui/window/MainWindow.h"
#include "platform/Runtime.h"
#include "app/SetupChecks.h"
#include "explain/DiagnosisEngine.h"
#include "jobs/JobRegistry.h"
#include "support/RecordingWindowRouter.h"
#include "ui/AppRig.h"
#include "ui/panel/PanelAttention.h"
#include "ui/panel/model/PanelIssueRowModel.h"
#include "ui/panel/PanelJobs.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/Theme.h"
#include "ui/panel/VitalHistorySheet.h"
#include "ui/WidgetImage.h"
#include "ui/window/WindowFacts.h"
#include "ui/window/WindowHeading.h"
#include "ui/window/WindowNow.h"
#include "ui/window/pages/WindowApps.h"
#include "ui/window/pages/WindowDeveloper.h"
#include "ui/window/pages/WindowMac.h"
#include "ui/panel/PanelPhoneRow.h"
#include "ui/window/WindowPage.h"
#include "ui/window/WindowSidebar.h"
#include "ui/window/WindowVitalsGrid.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs a timer's due shot now, as its clock would.
void fire(QTimer* timer) {
    // Sends the timer event carrying the timer's own id straight to it, so the timer acts at once
    // as if its interval had run out, with no event loop and no waiting.
    QTimerEvent e(timer->timerId());
    QCoreApplication::sendEvent(timer, &e);
}

// The program runs inert for the guard's lifetime.
struct InertGuard {
    // Runtime::inert is global; because the destructor resets it, a failed ASSERT that returns
    // early still leaves later tests running normally.
    InertGuard() { Runtime::inert = true; }
    ~InertGuard() { Runtime::inert = false; }
};

// A full snapshot: RAM 31.2 of 48 with pressure 2, temperature 71, CPU 64, 412 of 994 disk free,
// swap 1.2 and fan 2400; the tests read back the host name and the fan's 2400 on the pages.
MachineStatus fixtureStatus() {
    MachineStatus s;
    s.host = QStringLiteral("MacBook Pro");
    s.ram.used = 31.2;
    s.ram.total = 48;
    s.ram.pressure = 2;
    s.temp = 71;
    s.cpu = 64;
    s.diskFree = 412;
    s.diskTotal = 994;
    s.swapUsed = 1.2;
    s.fan = FanInfo{2400, 0.3};
    return s;
}

// One server on one port; strained adds CPU 140 and 12 busy minutes, which the dots test expects
// to put a dot on Developer.
DevServerInfo server(bool strained) {
    DevServerInfo s;
    s.kind = QStringLiteral("Vite");
    s.ports = {5173};
    s.gb = 0.4;
    if (strained) {
        s.cpu = 140;
        s.busyMin = 12;
    }
    return s;
}

// Null whenever the window's current page is not the Now page.
WindowNow* nowPage(MainWindow& window) {
    return qobject_cast<WindowNow*>(window.page());
}

// Renders both schemes each time, so rendering is always checked; the images are written only when
// TOLVENOR_RENDER_DIR is set, named with a -light or -dark suffix.
void save(QWidget& widget, const QString& name) {
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        Theme::apply(&widget, scheme);
        WidgetImage::settle(&widget);
        const QImage image = WidgetImage::render(&widget, 2);
        EXPECT_FALSE(image.isNull());
        if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + "/" + name + (scheme == Scheme::dark ? "-dark" : "-light") + ".png");
        }
    }
}

} // namespace

TEST(MainWindow, TitleSidebarAndPageFollowTheSection) {
    AppRig rig;
    MainWindow window(*rig.model);
    EXPECT_EQ(window.size(), QSize(900, 620));
    EXPECT_EQ(window.minimumSize(), QSize(720, 480));
    EXPECT_EQ(window.sidebar()->minimumWidth(), 150);
    EXPECT_EQ(window.sidebar()->maximumWidth(), 240);
    // The splitter starts the sidebar at 170, inside its 150 to 240 range.
    EXPECT_EQ(window.splitter()->sizes().first(), 170);

    // Opened with no page selected: the product's name, no row selected, the Now page.
    EXPECT_EQ(window.section(), std::nullopt);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tolvenor"));
    EXPECT_EQ(window.sidebar()->selection(), std::nullopt);
    WindowNow* now = nowPage(window);
    ASSERT_NE(now, nullptr);

    // True when the page is of the type or holds a child of it; the null pointer passed in only
    // carries the type, and a null page gives false.
    auto holds = [](QWidget* page, auto* type) {
        using T = std::remove_pointer_t<decltype(type)>;
        return qobject_cast<T*>(page) || (page && page->findChild<T*>());
    };
    struct Case {
        std::optional<PanelTab> section;
        const char* title;
        std::function<bool(QWidget*)> shows;
    };
    // The last case goes back to no section, so the title returns to the product name and the page
    // to Now.
    const std::vector<Case> cases = {
        {PanelTab::now, "Now", [&](QWidget* p) { return p == now; }},
        {PanelTab::apps, "Apps", [&](QWidget* p) { return holds(p, (WindowApps*)nullptr); }},
        {PanelTab::developer, "Developer",
         [&](QWidget* p) { return holds(p, (WindowDeveloper*)nullptr); }},
        {PanelTab::mac, "Computer",
         [&](QWidget* p) {
             // The Computer page has to hold both the computer page and the phone row.
             return holds(p, (WindowMac*)nullptr) && holds(p, (PanelPhoneRow*)nullptr);
         }},
        {std::nullopt, "Tolvenor", [&](QWidget* p) { return holds(p, (WindowNow*)nullptr); }}};
    for (const Case& c : cases) {
        // Through the sidebar, as a click does.
        window.sidebar()->pick(c.section);
        EXPECT_EQ(window.section(), c.section) << c.title;
        EXPECT_EQ(window.windowTitle(), QString::fromLatin1(c.title));
        // With no section the model still records Now as its page.
        EXPECT_EQ(window.model().page, c.section.value_or(PanelTab::now));
        EXPECT_TRUE(c.shows(window.page())) << c.title;
        // Only the chosen tab's row is selected; with no section, no row's tab equals it, so none
        // is.
        for (const auto& row : window.model().sidebar)
            EXPECT_EQ(row.selected, row.tab == c.section);
    }

    // Built with a section, the sidebar shows it selected.
    MainWindow onMac(*rig.model, std::nullopt, PanelTab::mac);
    EXPECT_EQ(onMac.windowTitle(), QStringLiteral("Computer"));
    EXPECT_EQ(onMac.sidebar()->selection(), PanelTab::mac);

    // The attention card's link switches the window's page.
    ASSERT_NE(nowPage(window), nullptr);
    // Emitting the card's signal directly stands in for clicking its link.
    nowPage(window)->attention()->tabPicked(PanelTab::developer);
    EXPECT_EQ(window.section(), PanelTab::developer);
    EXPECT_EQ(window.sidebar()->selection(), PanelTab::developer);
}

TEST(MainWindowModel, SidebarRowsInOrderWithTheirSymbols) {
    // Developer is both the selected page and the only tab with a dot.
    const MainWindowModel m = MainWindowModel::make(PanelTab::developer, {PanelTab::developer});
    // Four rows, always in this order, each with its symbol name.
    ASSERT_EQ(m.sidebar.size(), 4u);
    const std::vector<std::pair<QString, QString>> rows = {
        {"Now", "gauge.with.dots.needle.33percent"},
        {"Apps", "square.grid.2x2"},
        {"Developer", "chevron.left.forwardslash.chevron.right"},
        {"Computer", "laptopcomputer"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(m.sidebar[i].label, rows[i].first);
        EXPECT_EQ(m.sidebar[i].symbol, rows[i].second);
    }
    // Index 2 is Developer, so it carries both the selection and the dot.
    EXPECT_TRUE(m.sidebar[2].selected);
    EXPECT_TRUE(m.sidebar[2].dot);
}

TEST(MainWindow, DotsFollowTheSnapshotTheSetupChecksAndTheDiagnosis) {
    AppRig rig;
    SetupChecks& setup = rig.model->setup();
    // Down to one issue: the launch-at-login one (the model is not a login item).
    setup.fixture(SetupChecks::NotificationStatus::authorized,
                  SetupChecks::LoginItemStatus::notRegistered);
    // Dismisses every dismissible issue except launch at login, so exactly that one remains.
    for (const SetupIssue& issue : PanelIssueRowModel::current(*rig.model))
        if (issue.dismissible && issue.kind != SetupIssue::Kind::launchAtLogin)
            setup.dismiss(issue.kind);
    ASSERT_EQ(PanelIssueRowModel::current(*rig.model).size(), 1u);

    MachineStatus status = fixtureStatus();
    status.agentkit = AgentKit{};
    status.agentkit->servers = std::vector<DevServerInfo>{server(false)};
    MainWindow window(*rig.model, status);
    // Captured by reference, so later edits to status show up in the next snapshot taken.
    window.setSnapshotSource([&] { return status; });
    window.show(); // the dots follow the services while the window is on screen
    // One setup issue alone puts no dot anywhere.
    EXPECT_EQ(window.dots(), std::set<PanelTab>{});
    for (PanelTab tab : allPanelTabs)
        EXPECT_FALSE(window.sidebar()->showsDot(tab));

    // One issue is enough while the diagnosis has a sentence.
    rig.model->diagnosis().setActive(QStringLiteral("node"),
                                     QStringLiteral("node keeps the CPU busy."));
    // With a diagnosis sentence active, that single issue marks Computer.
    EXPECT_EQ(window.dots(), std::set<PanelTab>{PanelTab::mac});
    EXPECT_TRUE(window.sidebar()->showsDot(PanelTab::mac));
    // Clearing the diagnosis takes the dot away again.
    rig.model->diagnosis().setActive(std::nullopt, std::nullopt);
    EXPECT_EQ(window.dots(), std::set<PanelTab>{});

    // Two issues always are.
    setup.fixture(SetupChecks::NotificationStatus::denied,
                  SetupChecks::LoginItemStatus::notRegistered);
    // Denied notifications add a second issue, and two issues mark Computer with no diagnosis at
    // all.
    ASSERT_EQ(PanelIssueRowModel::current(*rig.model).size(), 2u);
    EXPECT_EQ(window.dots(), std::set<PanelTab>{PanelTab::mac});

    // A strained server in the next snapshot puts the dot on Developer; the selected row
    // keeps its dot.
    status.agentkit->servers->push_back(server(true));
    // Hiding and showing again takes a fresh snapshot at once, so the strained server is read now,
    // not at the next timer shot.
    window.hide();
    window.setSection(PanelTab::developer);
    window.show();
    EXPECT_EQ(window.dots(), (std::set<PanelTab>{PanelTab::developer, PanelTab::mac}));
    EXPECT_TRUE(window.sidebar()->showsDot(PanelTab::developer));
    // Rows with nothing to flag stay without a dot.
    EXPECT_FALSE(window.sidebar()->showsDot(PanelTab::now));
    EXPECT_FALSE(window.sidebar()->showsDot(PanelTab::apps));
    window.close();
}

TEST(MainWindow, SnapshotOnShowThenEveryFiveSecondsAndNotOnceHidden) {
    AppRig rig;
    int calls = 0;
    MainWindow window(*rig.model);
    // Each snapshot puts its call number in the host name, so the order of statusChanged emissions
    // can be read back.
    window.setSnapshotSource([&] {
        ++calls;
        MachineStatus s = rig.model->statusPayload();
        s.host = QStringLiteral("snapshot %1").arg(calls);
        return s;
    });
    std::vector<QString> seen;
    QObject::connect(
        &window, &MainWindow::statusChanged,
        [&](const std::optional<MachineStatus>& s) { seen.push_back(s ? s->host : "none"); });
    // Before any snapshot, the Now page ends with its reading line.
    ASSERT_EQ(nowPage(window)->model().items.back(), WindowNowModel::Item::reading);
    EXPECT_EQ(calls, 0);

    rig.login.calls.clear();
    // The fake login item now reports registered, so a fresh read must come back as enabled.
    rig.login.registered = true;
    window.show();
    // Showing takes the first snapshot at once, without waiting five seconds.
    EXPECT_EQ(calls, 1);
    // Coming on screen has the setup checks read the login item again.
    EXPECT_EQ(rig.login.calls, QStringList{"enabled"});
    EXPECT_EQ(rig.model->setup().loginItem(), SetupChecks::LoginItemStatus::enabled);
    ASSERT_TRUE(window.status());
    EXPECT_EQ(window.status()->host, QStringLiteral("snapshot 1"));
    EXPECT_EQ(nowPage(window)->status()->host, QStringLiteral("snapshot 1"));
    // A single-shot timer of 5000 ms that is started again after each refresh, never a repeating
    // one.
    QTimer* timer = window.refreshTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);

    // Two shots give snapshots 2 and 3, each announced in order after the first.
    fire(timer);
    fire(timer);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(timer->isActive()); // the next one is due 5 seconds after this one
    EXPECT_EQ(seen, (std::vector<QString>{"snapshot 1", "snapshot 2", "snapshot 3"}));

    // Switching pages neither restarts nor repeats the refresh.
    window.setSection(PanelTab::apps);
    window.setSection(PanelTab::now);
    EXPECT_EQ(calls, 3);

    // Closed while a refresh is due: the due one never runs.
    const int timerId = timer->timerId();
    window.close();
    EXPECT_FALSE(timer->isActive());
    // The old id no longer matches the stopped timer, so this late event runs no refresh.
    QTimerEvent late(timerId);
    QCoreApplication::sendEvent(timer, &late);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 3);

    // Shown again, a fresh snapshot at once.
    window.show();
    // Showing again takes a snapshot at once: call 4.
    EXPECT_EQ(calls, 4);
    window.close();
}

TEST(MainWindow, InertKeepsTheGivenSnapshotAndNeverBuildsOne) {
    AppRig rig;
    // Inert for the rest of this test only.
    InertGuard inert;
    int calls = 0;
    // Given fixtureStatus from the start and opened on Now.
    MainWindow window(*rig.model, fixtureStatus(), PanelTab::now);
    window.setSnapshotSource([&] {
        ++calls;
        return MachineStatus{};
    });
    rig.login.calls.clear();
    window.show();
    // Inert means no call to the snapshot source, no read of the login item and no timer started.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(rig.login.calls.isEmpty());
    EXPECT_FALSE(window.refreshTimer()->isActive());
    ASSERT_TRUE(window.status());
    EXPECT_EQ(window.status()->host, QStringLiteral("MacBook Pro"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Now"));
    ASSERT_NE(nowPage(window), nullptr);
    EXPECT_EQ(nowPage(window)->status()->host, QStringLiteral("MacBook Pro"));
    // Renders the whole window in both schemes.
    save(window, QStringLiteral("window-main"));
    window.close();
}

TEST(MainWindow, OpensThroughTheRouterOnceAndStartsAfreshAfterClosing) {
    AppRig rig;
    // A real router, unlike the recording one used in the shortcut test.
    WindowRouter router;
    EXPECT_FALSE(router.hasMain());
    // Registering gives the router a way to open the main window without building one yet.
    MainWindow::registerWith(router, *rig.model);
    ASSERT_TRUE(router.hasMain());
    EXPECT_EQ(MainWindow::instance(), nullptr);

    router.openMain();
    QPointer<MainWindow> first = MainWindow::instance();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Tolvenor"));
    // The first snapshot is taken as soon as the window opens.
    EXPECT_TRUE(first->status()); // built at once
    first->setSection(PanelTab::mac);

    // Opening again only brings it forward.
    router.openMain();
    EXPECT_EQ(MainWindow::instance(), first.data());
    int windows = 0;
    // Counts top-level MainWindows, which must still be exactly one after opening twice.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow*>(w)) ++windows;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(first->section(), PanelTab::mac);

    // Closing drops the window with its selection; the next one starts with none.
    first->close();
    // Closing schedules deletion; flushing the deferred deletes now clears the QPointer and the
    // instance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(MainWindow::instance(), nullptr);
    // The new window starts with no section, not the Computer section picked before closing.
    router.openMain();
    MainWindow* second = MainWindow::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->section(), std::nullopt);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Tolvenor"));
    second->close();
    // Flushes the second window's deletion so no window is left for later tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MainWindow, CtrlOAsksTheRouterForTheMainWindow) {
    AppRig rig;
    // The window is never handed this router, yet its shortcut's request ends up recorded here.
    RecordingWindowRouter router;
    MainWindow window(*rig.model);
    QShortcut* shortcut = window.openShortcut();
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // Window context: Ctrl+O works only while this window is the active one.
    EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
    // Emitting activated directly needs no key focus on the offscreen platform.
    emit shortcut->activated();
    EXPECT_EQ(router.calls, QStringList{"main"});
}

TEST(WindowNow, BlocksBeforeAndAfterTheFirstSnapshot) {
    AppRig rig;
    // Needs permission, started 2280 s (38 minutes) ago, waiting since 120 s (2 minutes) ago.
    Job waiting;
    waiting.id = QStringLiteral("claude:1");
    waiting.source = QStringLiteral("Claude Code");
    waiting.title = QStringLiteral("storefront · feat/checkout");
    waiting.state = Job::needsYou(Job::Reason::permission);
    waiting.startedAt = QDateTime::currentDateTimeUtc().addSecs(-2280);
    waiting.since = QDateTime::currentDateTimeUtc().addSecs(-120);
    waiting.note = QStringLiteral("Wants to use Bash");
    // A copy that differs only in id and running state.
    Job running = waiting;
    running.id = QStringLiteral("codex:1");
    running.state = Job::running();

    WindowNow page(*rig.model);
    page.resize(700, 900);
    // Empty until refresh; after the fixture only the job needing you is listed, not the running
    // one.
    EXPECT_TRUE(page.waiting()->jobs().empty());
    rig.model->jobs().fixture({waiting, running});
    page.refresh();
    ASSERT_EQ(page.waiting()->jobs().size(), 1u);
    EXPECT_EQ(page.waiting()->jobs()[0].id, QStringLiteral("claude:1"));

    // With no status yet, the reading line shows and the vitals and facts stay hidden.
    EXPECT_FALSE(page.reading()->isHidden());
    EXPECT_EQ(page.reading()->text(), QStringLiteral("Reading this computer…"));
    EXPECT_TRUE(page.vitals()->isHidden());
    EXPECT_TRUE(page.facts()->isHidden());
    save(page, QStringLiteral("window-now-reading"));

    // No temperature and no fan: two cells, two facts with one rule between them.
    MachineStatus status = fixtureStatus();
    // Without temperature and fan: 2 cells, 2 facts and 1 divider; the full snapshot gives 3 cells
    // and 2 dividers.
    status.temp.reset();
    status.fan.reset();
    page.setStatus(status);
    EXPECT_TRUE(page.reading()->isHidden());
    EXPECT_FALSE(page.vitals()->isHidden());
    EXPECT_EQ(page.vitals()->cells().size(), 2u);
    EXPECT_EQ(page.facts()->facts().size(), 2u);
    EXPECT_EQ(page.facts()->dividerCount(), 1);

    page.setStatus(fixtureStatus());
    EXPECT_EQ(page.vitals()->cells().size(), 3u);
    EXPECT_EQ(page.facts()->dividerCount(), 2);
    // The second fact formats the fan speed in the default locale, for example "Fans at 2,400 rpm"
    // under US English.
    EXPECT_EQ(page.facts()->texts()[1]->text(),
              QLocale().toString(2400).prepend("Fans at ") + " rpm");
    save(page, QStringLiteral("window-now"));

    // Back to no snapshot (a broken refresh): the reading line again, nothing stale.
    page.setStatus(std::nullopt);
    // A missing snapshot hides the old vitals and facts rather than keeping stale values.
    EXPECT_FALSE(page.reading()->isHidden());
    EXPECT_TRUE(page.vitals()->isHidden());
    EXPECT_TRUE(page.facts()->isHidden());
}

TEST(WindowVitalsGrid, ColumnsOfAtLeast200PointsWrapTheCells) {
    // Columns of at least 200 with 12 between them: 412 = 2×200+12 is the first width with two,
    // 624 = 3×200+2×12 the first with three, and 1200 fits five (1048) but not six (1260); one
    // column is the minimum even at 100.
    const std::vector<std::pair<int, int>> cases = {{100, 1}, {199, 1}, {411, 1}, {412, 2},
                                                    {623, 2}, {624, 3}, {1200, 5}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(WindowVitalsGrid::columnsFor(width), columns) << width;

    MachineStatus s = fixtureStatus();
    std::vector<WindowNowModel::Graph> graphs;
    for (Vital v : allVitals)
        graphs.push_back(WindowNowModel::graph(v, s)); // no histories: placeholders
    WindowVitalsGrid grid;
    grid.setGraphs(graphs);
    grid.show();
    // One cell per vital, three in all.
    ASSERT_EQ(grid.cells().size(), 3u);
    // Narrow: one under another; wide: side by side.
    grid.resize(300, grid.heightForWidth(300));
    EXPECT_EQ(grid.cells()[0]->x(), grid.cells()[1]->x());
    EXPECT_GE(grid.cells()[1]->y(), grid.cells()[0]->geometry().bottom() + 16);
    EXPECT_GE(grid.cells()[0]->height(), WindowNowModel::placeholderHeight);
    // 700 is in the three-column range (624 to 835), so all three cells share a row, 12 apart.
    grid.resize(700, grid.heightForWidth(700));
    EXPECT_EQ(grid.cells()[0]->y(), grid.cells()[2]->y());
    EXPECT_EQ(grid.cells()[1]->x(), grid.cells()[0]->geometry().right() + 1 + 12);
    EXPECT_GE(grid.cells()[0]->width(), 200);
    grid.close();

    // With histories the cells are compact sheets; new values redraw the same sheets.
    std::vector<double> cpu, ram, temp;
    // 40 samples per vital, enough to draw real sheets instead of placeholders.
    for (int i = 0; i < 40; ++i) {
        cpu.push_back(40 + 20 * std::sin(i / 3.0));
        ram.push_back(28 + i / 10.0);
        temp.push_back(62 + 5 * std::cos(i / 4.0));
    }
    s.cpuHistory = cpu;
    s.ramHistory = ram;
    s.tempHistory = temp;
    graphs.clear();
    for (Vital v : allVitals)
        graphs.push_back(WindowNowModel::graph(v, s));
    WindowVitalsGrid sheets;
    sheets.setGraphs(graphs);
    ASSERT_NE(sheets.sheet(0), nullptr);
    VitalHistorySheet* first = sheets.sheet(0);
    // Only the values change: setGraphs must update the same sheet object, not build a new one.
    graphs[0].sheet.values.push_back(99);
    sheets.setGraphs(graphs);
    EXPECT_EQ(sheets.sheet(0), first);
    EXPECT_EQ(first->model().values.back(), 99);
    sheets.resize(760, sheets.heightForWidth(760));
    save(sheets, QStringLiteral("window-graphs"));
}

TEST(WindowChrome, HeadingCountAndPageColumn) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The count is grouped as the given locale writes it; zero stays "0".
    EXPECT_EQ(WindowHeading::countText(1234, english), QStringLiteral("1,234"));
    EXPECT_EQ(WindowHeading::countText(0, english), QStringLiteral("0"));

    WindowHeading heading(QStringLiteral("Apps"));
    EXPECT_EQ(heading.title(), QStringLiteral("Apps"));
    // Hidden until a count is set; setting no count hides it again.
    EXPECT_TRUE(heading.countLabel()->isHidden());
    heading.setCount(15);
    EXPECT_FALSE(heading.countLabel()->isHidden());
    EXPECT_EQ(heading.countLabel()->text(), QStringLiteral("15"));
    heading.setCount(std::nullopt);
    EXPECT_TRUE(heading.countLabel()->isHidden());

    WindowPage page;
    auto* a = new QWidget;
    auto* b = new QWidget;
    page.addItem(a);
    page.addItem(b);
    QVBoxLayout* column = page.columnLayout();
    EXPECT_EQ(column->spacing(), 16);
    EXPECT_EQ(column->contentsMargins(), QMargins(20, 20, 20, 20));
    EXPECT_EQ(column->indexOf(a), 0);
    EXPECT_EQ(column->indexOf(b), 1);
    // Added items are reparented to the column widget, in the order they were added.
    EXPECT_EQ(a->parentWidget(), page.column());
}
