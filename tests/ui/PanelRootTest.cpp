// The panel root driven through its tray controller, off screen: the snapshot is rebuilt when
// the panel opens and then on its timer only while it is open, never in an inert process; the
// tab follows the tab bar and the Now tab's links; the window button opens the main window
// and closes the panel a moment later; the panel keeps its width and body height.

#include "AppRig.h"
#include "platform/Runtime.h"
#include "support/RecordingWindowRouter.h"
#include "support/WaitUntil.h"
#include "ui/panel/AppsTab.h"
#include "ui/panel/DeveloperTab.h"
#include "ui/panel/MacTab.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/NowTab.h"
#include "ui/panel/OpenWindowButton.h"
#include "ui/panel/PanelController.h"
#include "ui/panel/PanelQuiet.h"
#include "ui/panel/PanelTabs.h"
#include "ui/TrayIcon.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QScrollArea>
#include <QThread>

namespace {

MachineStatus snapshot(const QString& host) {
    MachineStatus s;
    s.host = host;
    s.apps = std::vector<AppInfo>{{.title = "Xcode", .cpu = 80, .gb = 2.5, .procs = 4}};
    return s;
}

// A snapshot builder that counts its calls and says which call made each snapshot.
struct CountingProvider {
    int calls = 0;
    MenuView::SnapshotProvider provider() {
        return [this] { return snapshot(QStringLiteral("call %1").arg(++calls)); };
    }
};

// Waits, turning the event loop, for about `ms`.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

} // namespace

TEST(PanelRoot, SnapshotIsRebuiltOnOpenAndOnItsTimerOnlyWhileOpen) {
    AppRig rig;
    PanelController panel(*rig.model);
    MenuView* menu = panel.menu();
    EXPECT_EQ(menu->refreshInterval(), 5000);
    CountingProvider counter;
    menu->setSnapshotProvider(counter.provider());
    menu->setRefreshInterval(40);

    EXPECT_FALSE(menu->status().has_value()) << "no snapshot before the panel first opens";
    EXPECT_EQ(counter.calls, 0);

    panel.toggle(); // a click on the tray icon
    ASSERT_TRUE(panel.isOpen());
    EXPECT_EQ(panel.window()->objectName(), "MenuBarExtraWindow");
    EXPECT_EQ(panel.objectName(), "StatusBarItem");
    EXPECT_EQ(counter.calls, 1) << "built at once when the panel opens";
    EXPECT_EQ(menu->status()->host, "call 1");
    EXPECT_TRUE(menu->isRefreshing());

    ASSERT_TRUE(waitUntil([&] { return counter.calls >= 3; }, 5000));
    EXPECT_EQ(menu->status()->host, QStringLiteral("call %1").arg(counter.calls));

    panel.toggle(); // the same click closes it
    EXPECT_FALSE(panel.isOpen());
    EXPECT_FALSE(menu->isRefreshing());
    const int whenClosed = counter.calls;
    spin(200);
    EXPECT_EQ(counter.calls, whenClosed) << "nothing is rebuilt while the panel is closed";

    panel.open(); // reopening builds a fresh one at once again
    EXPECT_EQ(counter.calls, whenClosed + 1);
    panel.close();
}

TEST(PanelRoot, InertProcessNeverBuildsASnapshot) {
    AppRig rig;
    Runtime::inert = true;
    {
        MenuView menu(*rig.model, snapshot("given"), PanelTab::apps);
        CountingProvider counter;
        menu.setSnapshotProvider(counter.provider());
        menu.setRefreshInterval(20);
        menu.show();
        spin(120);
        EXPECT_EQ(counter.calls, 0);
        EXPECT_FALSE(menu.isRefreshing());
        EXPECT_EQ(menu.status()->host, "given");
        EXPECT_EQ(menu.tab(), PanelTab::apps);
        EXPECT_TRUE(menu.appsTab()->isVisibleTo(&menu));
    }
    Runtime::inert = false;
}

TEST(PanelRoot, TabFollowsTheBarAndTheNowTabLinks) {
    AppRig rig;
    RecordingWindowRouter router;
    MenuView menu(*rig.model, snapshot("given"));
    std::vector<PanelTab> changes;
    QObject::connect(&menu, &MenuView::tabChanged, [&](PanelTab t) { changes.push_back(t); });

    EXPECT_EQ(menu.tab(), PanelTab::now);
    EXPECT_EQ(menu.currentBody(), menu.nowTab());

    // A tap on "Developer" in the bar.
    menu.tabBar()->buttons()[2]->click();
    EXPECT_EQ(menu.tab(), PanelTab::developer);
    EXPECT_EQ(menu.tabBar()->tab(), PanelTab::developer);
    EXPECT_TRUE(menu.developerTab()->isVisibleTo(&menu));
    EXPECT_FALSE(menu.nowTab()->isVisibleTo(&menu));

    // The Now tab's links ask the root; the bar follows.
    emit menu.nowTab()->tabPicked(PanelTab::apps);
    EXPECT_EQ(menu.tab(), PanelTab::apps);
    EXPECT_EQ(menu.tabBar()->tab(), PanelTab::apps);
    // The Apps tab shows the snapshot it was given although it was hidden when it came.
    EXPECT_FALSE(menu.appsTab()->quiet()->isVisibleTo(menu.appsTab()));

    emit menu.nowTab()->settingsRequested();
    EXPECT_EQ(router.calls, QStringList{"settings"});
    EXPECT_EQ(changes, (std::vector<PanelTab>{PanelTab::developer, PanelTab::apps}));
}

TEST(PanelRoot, WindowButtonOpensTheMainWindowThenClosesThePanel) {
    AppRig rig;
    // The program's own router: the controller registers how the panel is closed.
    int opened = 0;
    WindowRouter::current().registerMain([&] { ++opened; });
    {
        PanelController panel(*rig.model);
        panel.open();
        OpenWindowButton* button = panel.menu()->windowButton();
        EXPECT_EQ(button->toolTip(), "Open Tolvenor (Ctrl+O)");
        EXPECT_EQ(button->accessibleName(), "Open Tolvenor");
        EXPECT_EQ(button->sizeHint(), QSize(22, 22));

        button->click();
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(panel.isOpen()) << "the panel stays while the window gets on its way";
        EXPECT_TRUE(waitUntil([&] { return !panel.isOpen(); }, 3000));
    }
    WindowRouter::current().registerMain({});
    // Gone with its controller: closing the panel now reaches nothing.
    WindowRouter::current().closePanel();
}

TEST(PanelRoot, KeepsItsWidthAndBodyHeightWhateverTheContent) {
    AppRig rig;
    for (PanelTab tab : allPanelTabs) {
        SCOPED_TRACE(panelTabRawValue(tab).toStdString());
        MenuView menu(*rig.model, snapshot("given"), tab);
        const QImage image = WidgetImage::render(&menu, 2);
        EXPECT_EQ(menu.width(), 340);
        EXPECT_EQ(image.width(), 680);
        EXPECT_EQ(menu.body()->height(), 470);
    }
}

TEST(PanelRoot, TrayClickOpensThePanelBesideTheIcon) {
    AppRig rig;
    TrayIcon tray(*rig.model, [] {});
    PanelController panel(*rig.model, &tray);
    tray.click();
    EXPECT_TRUE(panel.isOpen());
    tray.click();
    EXPECT_FALSE(panel.isOpen());

    // "Open Tolvenor" in the tray's menu: the panel by the icon where the tray says where that
    // is, else the main window.
    RecordingWindowRouter router;
    emit tray.openRequested(QRect(1800, 0, 24, 24));
    EXPECT_TRUE(panel.isOpen());
    EXPECT_TRUE(router.calls.isEmpty());
    panel.close();
    emit tray.openRequested(QRect());
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(router.calls, QStringList{"main"});

    // Under an icon at the top right, above one at the bottom, always on the screen.
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(340, 600);
    EXPECT_EQ(PanelController::placement(size, QRect(1800, 0, 24, 24), screen), QPoint(1580, 28));
    EXPECT_EQ(PanelController::placement(size, QRect(10, 1056, 24, 24), screen), QPoint(0, 452));
    EXPECT_EQ(PanelController::placement(size, QRect(), screen), QPoint(1576, 4));
}
