// Views that nobody sees compute nothing. With the panel closed and the main window hidden, a
// CPU reading makes no view again; each view shown afterwards draws the newest reading, made
// once. The follower under them: asked while its view is hidden it only notes it; shown, the
// view catches up once; a window about to be shown catches up outer views first and leaves
// what stays hidden alone.

#include "AppRig.h"
#include "machine/LoadMonitor.h"
#include "ui/panel/MenuView.h"
#include "ui/panel/NowTab.h"
#include "ui/panel/PanelController.h"
#include "ui/panel/PanelVitalsStrip.h"
#include "ui/panel/VitalCell.h"
#include "ui/WhileShown.h"
#include "ui/window/MainWindow.h"
#include "ui/window/WindowNow.h"
#include "ui/window/WindowVitalsGrid.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QWidget>

namespace {

// A snapshot without a CPU figure of its own, so that the live reading is what the cells show.
MachineStatus snapshot() {
    MachineStatus s;
    s.host = QStringLiteral("test");
    return s;
}

std::vector<double> sparklineOf(const PanelVitalsStrip& strip) {
    const VitalCell* cell = strip.cell(Vital::cpu);
    if (!cell || !cell->model().sparkline) return {};
    return cell->model().sparkline->values;
}

// Every view on screen under `root` is up to date.
bool allShownUpToDate(const QWidget& root) {
    for (const WhileShown* follower : root.findChildren<WhileShown*>())
        if (WhileShown::onScreen(follower->view()) && follower->isStale()) return false;
    return true;
}

} // namespace

TEST(HiddenViews, ACpuReadingRebuildsNoHiddenViewAndAViewShownLaterDrawsTheNewest) {
    AppRig rig;
    LoadMonitor& load = rig.model->load();
    load.setCpuHistory({10, 12, 14, 16, 20});
    load.setCpuPercent(20);

    PanelController panel(*rig.model);
    panel.menu()->setSnapshotProvider(snapshot);
    MainWindow window(*rig.model, std::nullopt, PanelTab::now);
    window.setSnapshotSource(snapshot);
    // Each seen once and put away, as a person leaves them.
    panel.open();
    panel.close();
    window.show();
    window.hide();

    PanelVitalsStrip* strip = panel.menu()->nowTab()->vitals();
    auto* now = qobject_cast<WindowNow*>(window.page());
    ASSERT_NE(now, nullptr);
    ASSERT_NE(strip->cell(Vital::cpu), nullptr);
    EXPECT_EQ(strip->cell(Vital::cpu)->model().value, "20%");
    const VitalsStripModel stripBefore = strip->model();
    const std::vector<WindowNowModel::Graph> graphsBefore = now->vitals()->graphs();
    ASSERT_FALSE(graphsBefore.empty());

    load.setCpuPercent(93);
    load.setCpuHistory({10, 12, 14, 16, 20, 93});
    QCoreApplication::processEvents();

    EXPECT_EQ(strip->model(), stripBefore) << "the closed panel made its vitals again";
    EXPECT_EQ(now->vitals()->graphs(), graphsBefore) << "the hidden window made its graphs again";

    panel.open();
    EXPECT_EQ(strip->cell(Vital::cpu)->model().value, "93%");
    EXPECT_EQ(sparklineOf(*strip), (std::vector<double>{10, 12, 14, 16, 20, 93}));
    EXPECT_TRUE(allShownUpToDate(*panel.window()));
    // On screen, a reading shows at once.
    load.setCpuPercent(41);
    EXPECT_EQ(strip->cell(Vital::cpu)->model().value, "41%");

    window.show();
    EXPECT_NE(now->vitals()->graphs(), graphsBefore) << "the window shows the newest history";
    EXPECT_TRUE(allShownUpToDate(window));
    panel.close();
    window.hide();
}

TEST(WhileShown, AskedWhileHiddenTheViewIsMadeOnceWhenShown) {
    QWidget view;
    int made = 0;
    auto* follower = new WhileShown(&view, [&made] { ++made; });

    follower->request();
    follower->request();
    EXPECT_EQ(made, 0) << "hidden: nothing is made";
    EXPECT_TRUE(follower->isStale());

    view.show();
    EXPECT_EQ(made, 1) << "shown: made once for both changes";
    EXPECT_FALSE(follower->isStale());

    follower->request();
    EXPECT_EQ(made, 2) << "on screen: made at once";

    view.hide();
    view.show();
    EXPECT_EQ(made, 2) << "nothing changed while hidden: nothing to make";

    view.hide();
    follower->request();
    follower->upToDate(); // the view was made from the newest state for another reason
    view.show();
    EXPECT_EQ(made, 2);
}

TEST(WhileShown, AWindowCatchesUpOuterViewsFirstAndLeavesHiddenOnesAlone) {
    QWidget window;
    auto* outer = new QWidget(&window);
    auto* inner = new QWidget(outer);
    auto* tucked = new QWidget(&window);
    tucked->hide(); // an unpicked tab
    std::vector<QString> made;
    // The inner view's follower is made first, so the order is not the order of making.
    auto* innerFollower = new WhileShown(inner, [&made] { made.push_back("inner"); });
    auto* outerFollower = new WhileShown(outer, [&made] { made.push_back("outer"); });
    auto* tuckedFollower = new WhileShown(tucked, [&made] { made.push_back("tucked"); });
    for (WhileShown* f : {innerFollower, outerFollower, tuckedFollower})
        f->request();

    WhileShown::catchUp(&window);
    EXPECT_EQ(made, (std::vector<QString>{"outer", "inner"}));
    window.show();
    EXPECT_EQ(made.size(), 2u) << "caught up before showing: the show makes nothing again";

    tucked->show();
    EXPECT_EQ(made.back(), "tucked") << "the tab is made when it is picked";
    EXPECT_EQ(made.size(), 3u);
}
