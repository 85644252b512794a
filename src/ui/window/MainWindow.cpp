#include "ui/window/MainWindow.h"

#include "app/AppModel.h"
#include "app/SetupChecks.h"
#include "awake/AwakeEngine.h"
#include "platform/Runtime.h"
#include "ui/panel/model/PanelTabsModel.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/panel/Theme.h"
#include "ui/WhileShown.h"
#include "ui/window/KeptRunningNotice.h"
#include "ui/window/WindowPages.h"
#include "ui/window/WindowSidebar.h"
#include "ui/WindowOpening.h"
#include "ui/WindowRouter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <utility>

namespace {

QPointer<MainWindow> openWindow;

// Between the sidebar and the page: a hairline along the sidebar's edge, with the handle's
// width beside it to take the pointer, and no grip drawn on it.
class Divider : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, 1, height()), Theme::of(this).primary(0.1));
    }
};

class Splitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new Divider(orientation(), this); }
};

} // namespace

MainWindow::MainWindow(AppModel& app, std::optional<MachineStatus> status,
                       std::optional<PanelTab> section, QWidget* parent)
    : QWidget(parent), app_(app), status_(std::move(status)), section_(section),
      source_([&app] { return app.statusPayload(); }) {
    setWindowTitle(MainWindowModel::titleFor(std::nullopt));
    setMinimumSize(MainWindowModel::minimumWidth, MainWindowModel::minimumHeight);
    resize(MainWindowModel::defaultWidth, MainWindowModel::defaultHeight);

    sidebar_ = new WindowSidebar;
    sidebar_->setMinimumWidth(MainWindowModel::sidebarMinimum);
    sidebar_->setMaximumWidth(MainWindowModel::sidebarMaximum);
    detail_ = new QWidget;
    detail_->setBackgroundRole(QPalette::Window);
    detail_->setAutoFillBackground(true);
    detailLayout_ = new QVBoxLayout(detail_);
    detailLayout_->setContentsMargins(0, 0, 0, 0);

    splitter_ = new Splitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({MainWindowModel::sidebarIdeal,
                         MainWindowModel::defaultWidth - MainWindowModel::sidebarIdeal});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(MainWindowModel::refreshIntervalMs);
    connect(timer_, &QTimer::timeout, this, &MainWindow::refreshSnapshot);

    // The program has no menu bar: the window carries its own "Open Tolvenor" shortcut.
    openShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(openShortcut_, &QShortcut::activated, this, [] { WindowRouter::current().openMain(); });
    // Without a tray this window is the only way in, so it also carries the way out: every
    // hold goes back first, then the program ends.
    auto* quitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quitShortcut->setObjectName(QStringLiteral("QuitShortcut"));
    connect(quitShortcut, &QShortcut::activated, this, [this] {
        app_.engine().shutdown();
        QCoreApplication::quit();
    });

    connect(sidebar_, &WindowSidebar::selectionPicked, this, &MainWindow::setSection);
    dotsShown_ = new WhileShown(this, [this] { refreshDots(); });
    PanelTabsModel::observe(app_, this, [this] { dotsShown_->request(); });
    dots_ = PanelTabsModel::dots(app_, status_);
    apply();
}

MainWindow::~MainWindow() = default;

void MainWindow::registerWith(WindowRouter& router, AppModel& app) {
    router.registerMain([&app] { openOrRaise(app); });
}

MainWindow* MainWindow::openOrRaise(AppModel& app) {
    if (!openWindow) {
        // No snapshot and no page selected: the window starts like a fresh one every time.
        openWindow = new MainWindow(app);
        openWindow->setAttribute(Qt::WA_DeleteOnClose);
        // The person's scheme for the window on screen; a window placed inside another view
        // (the gallery's card) takes the scheme of what holds it.
        SchemeFollower::shared().follow(openWindow);
        // Without a tray, closing it leaves nothing on screen: it says how to come back.
        KeptRunningNotice::watch(openWindow, app);
    }
    MainWindow* window = openWindow;
    if (!window->isVisible()) {
        WhileShown::takeScheme(window);
        // A window hidden while minimised keeps its place; a new one is placed.
        if (!window->isMinimized()) WindowOpening::place(window);
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window;
}

MainWindow* MainWindow::instance() {
    return openWindow;
}

void MainWindow::setSection(std::optional<PanelTab> section) {
    if (section == section_) return;
    section_ = section;
    apply();
}

void MainWindow::setSnapshotSource(SnapshotSource source) {
    source_ = std::move(source);
}

void MainWindow::setVisible(bool visible) {
    if (visible && !isVisible()) bringUpToDate();
    QWidget::setVisible(visible);
}

bool MainWindow::event(QEvent* event) {
    // Restored from the task bar: caught up before the pages hear that they are shown again.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized() &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized))
        bringUpToDate();
    return QWidget::event(event);
}

void MainWindow::bringUpToDate() {
    if (!Runtime::inert.load() && !timer_->isActive()) {
        setStatus(source_());
        caughtUp_ = true;
    }
    WhileShown::catchUp(this);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (timer_->isActive()) return;
    // Does nothing in an inert program.
    app_.setup().refresh();
    if (std::exchange(caughtUp_, false))
        timer_->start();
    else
        refreshSnapshot();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void MainWindow::refreshSnapshot() {
    // Checked before every snapshot: off screen (minimised too) or inert, the refreshing ends
    // here.
    if (Runtime::inert.load() || !WhileShown::onScreen(this)) {
        timer_->stop();
        return;
    }
    setStatus(source_());
    timer_->start();
}

void MainWindow::setStatus(const std::optional<MachineStatus>& status) {
    status_ = status;
    emit statusChanged(status_);
    refreshDots();
}

void MainWindow::refreshDots() {
    dotsShown_->upToDate();
    dots_ = PanelTabsModel::dots(app_, status_);
    apply();
}

void MainWindow::apply() {
    view_ = MainWindowModel::make(section_, dots_);
    setWindowTitle(view_.title);
    sidebar_->setRows(view_.sidebar);
    const WindowPages::Maker maker = WindowPages::makerFor(view_.page);
    if (maker != pageMaker_ || !page_) {
        // The old page may be the one asking for the switch: it goes once its signal returns.
        if (page_) {
            page_->hide();
            page_->deleteLater();
        }
        pageMaker_ = maker;
        const WindowPages::Host host{app_, status_,
                                     [this](QObject* receiver, WindowPages::Host::StatusFeed feed) {
                                         connect(this, &MainWindow::statusChanged, receiver,
                                                 std::move(feed));
                                     },
                                     [this](PanelTab section) { setSection(section); }};
        page_ = maker(host);
        detailLayout_->addWidget(page_);
    }
}
