// Every scrolling view of the program's windows scrolls with the slim bar: the panel, the main
// window's pages, settings, onboarding (every state of the gallery), the process picker, the
// analytics log and the update window. A stock bar (arrow buttons, a white trough) showing
// anywhere is a fault, and so is a view that cannot scroll at all.

#include "app/AppModel.h"
#include "gallery/StateGallery.h"
#include "GalleryRig.h"
#include "ui/panel/AnalyticsLogSheet.h"
#include "ui/panel/OverlayScrollBar.h"
#include "ui/settings/ProcessPickerView.h"
#include "ui/update/UpdateWindow.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QSet>

namespace {

// Every area of `root`'s tree has its own bars off for good and a slim bar of its own; no stock
// bar can show.
void expectSlimBars(QWidget* root, const QString& where) {
    QSet<const QAbstractScrollArea*> slim;
    for (const OverlayScrollBar* bar : root->findChildren<OverlayScrollBar*>())
        slim.insert(bar->area());
    for (const QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        const std::string name =
            where.toStdString() + ": " + area->metaObject()->className() + " under " +
            (area->parentWidget() ? area->parentWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << name;
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << name;
        EXPECT_TRUE(slim.contains(area)) << name << " has no slim bar";
    }
    for (const QScrollBar* bar : root->findChildren<QScrollBar*>()) {
        if (qobject_cast<const OverlayScrollBar*>(bar)) continue;
        EXPECT_FALSE(bar->isVisibleTo(root)) << where.toStdString() << ": a stock bar shows";
    }
}

} // namespace

TEST(ScrollBars, EveryWindowScrollsWithTheSlimBar) {
    GalleryRig rig;
    StateGallery::registerStandardViews();
    int areas = 0;
    for (const GalleryState& state : StateGallery::states()) {
        state.apply(*rig.model);
        const std::unique_ptr<QWidget> view = state.view(*rig.model);
        ASSERT_NE(view, nullptr);
        // Laid out as for its picture, so a page that runs past its window is seen doing so.
        ASSERT_TRUE(StateGallery::png(view.get(), false));
        areas += int(view->findChildren<QAbstractScrollArea*>().size());
        expectSlimBars(view.get(), state.group + u'/' + state.state);
    }
    EXPECT_GT(areas, 0);

    ProcessPickerView picker(*rig.model);
    AnalyticsLogSheet log(rig.model->analytics());
    UpdateWindow update;
    for (QWidget* window : std::initializer_list<QWidget*>{&picker, &log, &update}) {
        ASSERT_FALSE(window->findChildren<QAbstractScrollArea*>().isEmpty())
            << window->metaObject()->className();
        expectSlimBars(window, QString::fromLatin1(window->metaObject()->className()));
    }
}
