// The Running card and its rows as widgets: they draw in both schemes at 2x, a stop is asked
// first and reaches exactly the process it was asked about however the list moves, Copy Link
// leaves exactly the address on the clipboard, and an attached card reaches the desktop and the
// process monitor (whose refusals change nothing on screen).

#include "AppRig.h"
#include "LogRecorder.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/Runtime.h"
#include "ui/panel/model/PanelFixtures.h"
#include "ui/panel/PanelButton.h"
#include "ui/panel/PanelFont.h"
#include "ui/panel/PanelLabel.h"
#include "ui/panel/PanelRunning.h"
#include "ui/panel/PanelServerRow.h"
#include "ui/panel/PanelServiceRow.h"
#include "ui/panel/PlainToolTip.h"
#include "ui/panel/RowActionButton.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/StopConfirmButtons.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

std::string hex(const QColor& colour) {
    return colour.name(QColor::HexArgb).toStdString();
}

QImage render(QWidget& widget, Scheme scheme, const QString& name, int width = 312) {
    Theme::apply(&widget, scheme);
    widget.setAutoFillBackground(true);
    WidgetImage::settle(&widget);
    widget.resize(width, widget.sizeHint().height());
    const QImage image = WidgetImage::render(&widget, 2);
    if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + "/" + name + (scheme == Scheme::dark ? "-dark" : "-light") + ".png");
    }
    return image;
}

DevServerInfo server(const QString& kind, qint64 port, std::optional<qint64> pid,
                     std::optional<QString> project = QStringLiteral("web")) {
    DevServerInfo s;
    s.kind = kind;
    s.ports = {port};
    s.dir = QStringLiteral("~/code/") + kind;
    s.gb = 0.6;
    s.cpu = 2;
    s.pid = pid;
    s.project = std::move(project);
    s.checkout = QStringLiteral("main");
    s.branch = QStringLiteral("main");
    return s;
}

AgentKit kitOf(std::vector<DevServerInfo> servers) {
    AgentKit kit;
    kit.servers = std::move(servers);
    return kit;
}

// A card that remembers every request its rows make.
struct Card {
    Card() {
        QObject::connect(&card, &PanelRunning::stopRequested,
                         [this](int32_t pid) { stops.push_back(pid); });
        QObject::connect(&card, &PanelRunning::pauseRequested, [this](int32_t pid, bool resume) {
            pauses.push_back({pid, resume});
        });
        QObject::connect(&card, &PanelRunning::openRequested,
                         [this](const QUrl& url) { opened.push_back(url); });
    }
    void show(std::vector<DevServerInfo> servers) {
        card.setModel(PanelRunningModel::make(kitOf(std::move(servers))));
        // Rows that left go at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PanelServerRow* row(int i) const { return card.serverRows().at(size_t(i)); }
    PanelServerRow* rowOf(int32_t pid) const {
        for (PanelServerRow* r : card.serverRows())
            if (r->model().pid == pid) return r;
        return nullptr;
    }

    PanelRunning card;
    std::vector<int32_t> stops;
    std::vector<std::pair<int32_t, bool>> pauses;
    std::vector<QUrl> opened;
};

void click(QWidget* widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

QAction* entry(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

} // namespace

TEST(RunningWidgets, CardDrawsServersServicesAndAQuestion) {
    LogRecorder log;
    AgentKit kit;
    DevServerInfo vite = server("vite", 5173, 4101);
    vite.ports = {5173, 5174};
    vite.exposed = true;
    vite.subdir = QStringLiteral("apps/site");
    DevServerInfo next = server("Next.js", 3000, 4102);
    next.checkout = next.branch = QStringLiteral("feature-x");
    next.gb = 2.4;
    next.gbWas = 1.2;
    next.gbWasMin = 20;
    DevServerInfo paused = server("node", 8080, 4103, QStringLiteral("api"));
    paused.paused = true;
    DevServerInfo loose = server("worker", 0, std::nullopt, std::nullopt);
    loose.ports.clear();
    loose.dir = QStringLiteral("~/scratch/some/long/folder/where/a/worker/was/started/by/hand");
    DevServerInfo expo = server("Expo", 8081, 4104, QStringLiteral("app"));
    expo.cpu = 150;
    expo.busyMin = 12;
    kit.servers = {vite, next, paused, loose, expo};
    RunnerInfo gh;
    gh.name = QStringLiteral("runner-1");
    gh.kind = QStringLiteral("GitHub");
    gh.dir = QStringLiteral("~/actions-runner");
    gh.busy = true;
    gh.step = QStringLiteral("Run tests");
    gh.job = RunnerJob{
        .name = "build", .workflow = "CI", .branch = "feature", .pr = 42, .startedMin = 3};
    RunnerInfo idle = gh;
    idle.name = QStringLiteral("runner-2");
    idle.busy = false;
    idle.job.reset();
    idle.lastJob = RunnerJob{.name = "build", .result = "Succeeded", .endedMin = 5};
    RunnerInfo chrome;
    chrome.name = QStringLiteral("Chrome for Testing");
    chrome.kind = QStringLiteral("Playwright");
    chrome.dir = QStringLiteral("~/code/web");
    chrome.detail = QStringLiteral("Chrome");
    kit.runners = {gh, idle, chrome, chrome};

    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        PanelRunning card;
        card.setModel(PanelRunningModel::make(kit));
        EXPECT_EQ(card.serverRows().size(), 5u);
        EXPECT_EQ(card.serviceRows().size(), 3u);
        const QImage image = render(card, scheme, "running-card");
        EXPECT_EQ(image.size(), card.size() * 2);
        card.serverRows()[1]->askToStop();
        render(card, scheme, "running-card-asking");
    }
    EXPECT_TRUE(log.warnings().isEmpty()) << log.warnings().toStdString();
}

TEST(RunningWidgets, StopAsksFirstAndStopsOnlyThePidItWasAskedFor) {
    Card c;
    c.show({server("vite", 5173, 100), server("api", 3000, 200, QStringLiteral("api"))});
    // Sorted: the api project first.
    PanelServerRow* vite = c.rowOf(100);
    ASSERT_EQ(vite, c.row(1));

    // Cancel closes the question and stops nothing.
    vite->stopButton()->click();
    EXPECT_TRUE(vite->asking());
    vite->confirmButtons()->cancelButton()->click();
    EXPECT_FALSE(vite->asking());
    EXPECT_TRUE(c.stops.empty());

    // Stop sends one stop for the row's pid and the normal row is back at once.
    vite->stopButton()->click();
    vite->confirmButtons()->stopButton()->click();
    EXPECT_EQ(c.stops, std::vector<int32_t>{100});
    EXPECT_FALSE(vite->asking());

    // A refresh that moves the server keeps the question with it, not with its old place.
    vite->stopButton()->click();
    c.show({server("vite", 5173, 100, QStringLiteral("aaa")),
            server("api", 3000, 200, QStringLiteral("api"))});
    ASSERT_EQ(c.row(0), vite);
    EXPECT_TRUE(vite->asking());
    EXPECT_FALSE(c.row(1)->asking());
    c.row(1)->confirmButtons()->stopButton()->click(); // the other row asked nothing
    vite->confirmButtons()->stopButton()->click();
    EXPECT_EQ(c.stops, (std::vector<int32_t>{100, 100}));

    // A refresh that removes the server drops its question; the server now in its place
    // does not inherit it.
    c.rowOf(200)->stopButton()->click();
    c.show({server("vite", 5173, 100, QStringLiteral("aaa")),
            server("other", 3000, 300, QStringLiteral("api"))});
    for (PanelServerRow* r : c.card.serverRows()) {
        EXPECT_FALSE(r->asking());
        r->confirmButtons()->stopButton()->click();
    }
    EXPECT_EQ(c.stops, (std::vector<int32_t>{100, 100}));

    // A server that restarted under another pid is another server.
    c.rowOf(100)->stopButton()->click();
    c.show({server("vite", 5173, 101, QStringLiteral("aaa"))});
    EXPECT_FALSE(c.row(0)->asking());

    // A question shown without a pid (the gallery) only closes.
    c.show({server("vite", 5173, std::nullopt)});
    c.row(0)->askToStop();
    c.row(0)->confirmButtons()->stopButton()->click();
    EXPECT_FALSE(c.row(0)->asking());
    EXPECT_EQ(c.stops.size(), 2u);
}

TEST(RunningWidgets, RowClicksCursorAndMenu) {
    Card c;
    DevServerInfo paused = server("node", 8080, 300, QStringLiteral("api"));
    paused.paused = true;
    c.show({server("vite", 5173, 100), server("Expo", 8081, 200, QStringLiteral("app")), paused});
    c.card.resize(312, c.card.sizeHint().height());
    PanelServerRow* vite = c.rowOf(100);
    PanelServerRow* expo = c.rowOf(200);
    PanelServerRow* node = c.rowOf(300);

    // A click on the row (not on a button) opens the first port; Expo and paused rows open
    // nothing, and only a row that opens something shows the pointing hand.
    for (PanelServerRow* r : {vite, expo, node})
        click(r, QPointF(r->width() / 2.0, r->height() / 2.0));
    EXPECT_EQ(c.opened, std::vector<QUrl>{QUrl("http://localhost:5173")});
    EXPECT_EQ(vite->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(expo->testAttribute(Qt::WA_SetCursor));
    // Shown as the literal text, whatever the host's name holds.
    EXPECT_EQ(vite->toolTip(), PlainToolTip::of("Open localhost:5173 in your browser"));
    EXPECT_TRUE(expo->toolTip().isEmpty());

    // The pause buttons pause or resume.
    vite->pauseButton()->click();
    node->pauseButton()->click();
    EXPECT_EQ(c.pauses, (std::vector<std::pair<int32_t, bool>>{{100, false}, {300, true}}));
    EXPECT_EQ(node->pauseButton()->toolTip(), "Resume");

    // The menu: Open, Copy, Pause, a divider and the stop question for vite.
    std::unique_ptr<QMenu> menu(vite->makeMenu());
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titles, QStringList({"Open in Browser", "Copy Link", "Pause", "-",
                                   QStringLiteral("Stop Server\u2026")}));
    entry(*menu, "Pause")->trigger();
    EXPECT_EQ(c.pauses.back(), (std::pair<int32_t, bool>{100, false}));
    entry(*menu, QStringLiteral("Stop Server\u2026"))->trigger();
    EXPECT_TRUE(vite->asking());
    EXPECT_TRUE(vite->toolTip().isEmpty());
    EXPECT_FALSE(vite->testAttribute(Qt::WA_SetCursor)); // the question opens nothing
    std::unique_ptr<QMenu> none(vite->makeMenu());
    EXPECT_TRUE(none->actions().isEmpty());
    std::unique_ptr<QMenu> expoMenu(expo->makeMenu());
    EXPECT_EQ(entry(*expoMenu, "Copy Link"), nullptr);
}

TEST(RunningWidgets, AttachedCardOpensCopiesAndLeavesRefusedRowsAsTheyWere) {
    AppRig rig;
    platform::FakeWorkspace workspace;
    platform::Workspace::install(&workspace);
    PanelRunning card;
    card.attach(*rig.model);
    // No scanner lists this pid, so the monitor refuses to pause or stop it.
    card.setModel(PanelRunningModel::make(kitOf({server("vite", 5173, 999999)})));
    PanelServerRow* row = card.serverRows().front();
    const PanelServerRowModel before = row->model();

    std::unique_ptr<QMenu> menu(row->makeMenu());
    entry(*menu, "Open in Browser")->trigger();
    EXPECT_EQ(workspace.opened, std::vector<QUrl>{QUrl("http://localhost:5173")});

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("something else");
    entry(*menu, "Copy Link")->trigger();
    ASSERT_NE(clipboard->mimeData(), nullptr);
    EXPECT_EQ(clipboard->mimeData()->formats(), QStringList{"text/plain"});
    EXPECT_EQ(clipboard->text(), "http://localhost:5173");

    row->pauseButton()->click();
    row->stopButton()->click();
    row->confirmButtons()->stopButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(card.serverRows().front(), row);
    EXPECT_EQ(row->model(), before);
    EXPECT_FALSE(row->asking());
    platform::Workspace::install(nullptr);
}

TEST(RunningWidgets, GalleryRowStartsWithItsQuestionOnlyWhileInert) {
    const DevServerInfo s = server("vite", 3000, 100);
    PanelFixtures::confirmStopPort = 3000;
    {
        PanelRunning card;
        card.setModel(PanelRunningModel::make(kitOf({s})));
        EXPECT_FALSE(card.serverRows().front()->asking());
    }
    Runtime::inert = true;
    {
        PanelRunning card;
        card.setModel(PanelRunningModel::make(kitOf({s, server("api", 4000, 200)})));
        EXPECT_TRUE(card.serverRows()[0]->asking());
        EXPECT_FALSE(card.serverRows()[1]->asking());
        for (Scheme scheme : {Scheme::light, Scheme::dark})
            render(card, scheme, "running-card-gallery-question");
    }
    Runtime::inert = false;
    PanelFixtures::confirmStopPort.reset();
}

TEST(RunningWidgets, MenusOpenedFromTheViewsTakeTheirSchemeAndFont) {
    // The row's own menu and the menu Qt makes for a text field, over a light and a dark tree,
    // and through a switch of the person's scheme while they are open; a menu with no view
    // under it (the tray's) stays as the desktop draws it.
    SchemeFollower& follower = SchemeFollower::shared();
    const QPalette desktop = QApplication::palette();
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Theme theme(scheme);
        Card c;
        c.show({server("vite", 5173, 4101)});
        QLineEdit field(&c.card);
        Theme::apply(&c.card, scheme);
        std::unique_ptr<QMenu> row(c.row(0)->makeMenu());
        std::unique_ptr<QMenu> text(field.createStandardContextMenu());
        for (QMenu* menu : {row.get(), text.get()}) {
            menu->ensurePolished();
            EXPECT_EQ(Theme::of(menu).scheme(), scheme);
            EXPECT_EQ(hex(menu->palette().color(QPalette::Window)), hex(theme.windowBackground()));
            EXPECT_EQ(hex(menu->palette().color(QPalette::Text)), hex(theme.text()));
            EXPECT_EQ(menu->font().family(), PanelFont::family());
            // What cannot be chosen now (Copy with nothing selected) is greyed.
            EXPECT_NE(menu->palette().color(QPalette::Disabled, QPalette::Text), theme.text());
        }
        const Scheme switched = scheme == Scheme::dark ? Scheme::light : Scheme::dark;
        emit follower.schemeChanged(switched);
        for (QMenu* menu : {row.get(), text.get()}) {
            const Theme now(switched);
            EXPECT_EQ(Theme::of(menu).scheme(), switched);
            EXPECT_EQ(hex(menu->palette().color(QPalette::Window)), hex(now.windowBackground()));
            EXPECT_EQ(hex(menu->palette().color(QPalette::Text)), hex(now.text()));
            EXPECT_NE(menu->palette().color(QPalette::Disabled, QPalette::Text), now.text());
            EXPECT_EQ(menu->font().family(), PanelFont::family());
        }
        emit follower.schemeChanged(follower.scheme());
    }
    QMenu tray;
    tray.ensurePolished();
    EXPECT_EQ(hex(tray.palette().color(QPalette::Window)), hex(desktop.color(QPalette::Window)));
    EXPECT_EQ(tray.font(), QApplication::font("QMenu"));
}
