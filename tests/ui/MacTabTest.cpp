// The Mac tab: the phone row's four looks from the cloud link's state and the phone's, only
// the never-seen phone pressable (it opens the onboarding at its phone step); "Settings…" and
// a setup fix open the settings window; Quit gives every hold back before the program ends.

#include "ui/panel/MacTab.h"
#include "AppRig.h"
#include "awake/AwakeEngine.h"
#include "cloud/CloudSync.h"
#include "support/RecordingWindowRouter.h"
#include "ui/panel/PanelPhoneRow.h"
#include "ui/panel/SetupIssuesCard.h"
#include "ui/panel/Theme.h"
#include "ui/WidgetImage.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>

namespace {

using Kind = CloudSync::State::Kind;
using Phone = CloudSync::PhoneLink;

CloudSync::State state(Kind kind) {
    switch (kind) {
    case Kind::syncing:
        return CloudSync::State::syncing();
    case Kind::error:
        return CloudSync::State::error("CloudKit error 9");
    case Kind::disabled:
        break;
    }
    return CloudSync::State::disabled("iCloud not signed in on this Mac");
}

// A press and a release of the left button at `at`, as the person's click.
void mouseClick(QWidget* w, const QPoint& at) {
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

TEST(PanelPhoneRow, FourLooksAndOnlyTheNeverSeenPhoneIsPressable) {
    struct Case {
        Kind kind;
        Phone phone;
        QString symbol, text;
        bool pressable;
    };
    const std::vector<Case> cases{
        {Kind::disabled, Phone::connected, "iphone.slash", "iPhone sync off", false},
        {Kind::error, Phone::notSeen, "iphone.slash", "iPhone sync off", false},
        {Kind::syncing, Phone::unknown, "iphone", "iPhone", false},
        {Kind::syncing, Phone::connected, "iphone", "iPhone connected", false},
        {Kind::syncing, Phone::notSeen, "iphone", "iPhone: can't link yet ·", true},
    };
    AppRig rig;
    CloudSync& cloud = *rig.model->cloud();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RecordingWindowRouter router;
        PanelPhoneRow row;
        row.attach(cloud);
        row.show(); // the row follows the sync while it is on screen
        cloud.setState(state(c.kind));
        cloud.setPhone(c.phone);
        EXPECT_EQ(row.model().symbol, c.symbol);
        EXPECT_EQ(row.model().text, c.text);
        EXPECT_EQ(row.isPressable(), c.pressable);
        EXPECT_EQ(row.model().setUp, c.pressable ? "Why?" : "");
        EXPECT_EQ(row.toolTip(), c.pressable ? "Why no phone can link yet" : "");

        row.resize(row.sizeHint());
        mouseClick(&row, row.rect().center());
        EXPECT_EQ(router.calls, c.pressable ? QStringList{"onboarding:3"} : QStringList{});
    }
}

TEST(MacTab, FooterButtonsAndQuitReleaseHoldsFirst) {
    AppRig rig;
    RecordingWindowRouter router;
    AwakeEngine& engine = rig.model->engine();
    std::vector<bool> holdingAtQuit;
    MacTab tab(*rig.model, [&] { holdingAtQuit.push_back(engine.isHolding()); });

    EXPECT_EQ(tab.settingsButton()->text(), "Settings…");
    tab.settingsButton()->click();
    emit tab.issues()->settingsRequested(); // a setup fix that opens the settings
    EXPECT_EQ(router.calls, (QStringList{"settings", "settings"}));

    engine.startManual(std::nullopt);
    ASSERT_TRUE(engine.isHolding());
    tab.quitButton()->click();
    EXPECT_EQ(holdingAtQuit, std::vector<bool>{false});
    EXPECT_FALSE(engine.manualOn());

    // The tab in both schemes (kept when TOLVENOR_RENDER_DIR names a folder).
    rig.model->cloud()->setState(CloudSync::State::syncing());
    rig.model->cloud()->setPhone(Phone::notSeen);
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        Theme::apply(&tab, scheme);
        tab.setAutoFillBackground(true);
        tab.resize(312, tab.sizeHint().height());
        const QImage image = WidgetImage::render(&tab, 2);
        EXPECT_EQ(image.width(), 624);
        if (const QString dir = qEnvironmentVariable("TOLVENOR_RENDER_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + (scheme == Scheme::dark ? "/mac-tab-dark.png" : "/mac-tab-light.png"));
        }
    }
}
