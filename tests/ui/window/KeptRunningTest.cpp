// Closing the main window where no tray shows the icon: the program keeps running and says so
// once per run, how to come back and how to quit; the message says it in the program's own look.

#include "ui/AppRig.h"
#include "ui/onboarding/BrandMark.h"
#include "ui/panel/FilledButton.h"
#include "ui/window/KeptRunningMessage.h"
#include "ui/window/KeptRunningNotice.h"
#include "ui/window/MainWindow.h"
#include "ui/window/model/KeptRunningModel.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

TEST(KeptRunningModel, SaysItOnceWhereNoTrayShowsTheWayBack) {
    struct Case {
        bool tray, told, notifications;
        std::optional<KeptRunningModel::Way> way;
    };
    using Way = KeptRunningModel::Way;
    for (const Case& c : std::vector<Case>{
             {false, false, true, Way::notification},
             {false, false, false, Way::message},
             {false, true, true, std::nullopt}, // said already in this run
             {false, true, false, std::nullopt},
             {true, false, true, std::nullopt}, // the icon in the tray is the way back
             {true, false, false, std::nullopt},
         }) {
        SCOPED_TRACE(testing::Message() << c.tray << c.told << c.notifications);
        const auto m = KeptRunningModel::onClose(c.tray, c.told, c.notifications);
        ASSERT_EQ(m.has_value(), c.way.has_value());
        if (!m) continue;
        EXPECT_EQ(m->way, *c.way);
        EXPECT_EQ(m->title, "Tolvenor keeps running");
        // That it keeps running, how the window comes back and how to quit.
        for (const char* part : {"keeps watching your work", "keeps this computer awake",
                                 "Start Tolvenor again to bring the window back", "Ctrl+Q"})
            EXPECT_TRUE(m->body.contains(QLatin1String(part)))
                << part << ": " << m->body.toStdString();
        // The message also offers its own way out.
        EXPECT_EQ(m->body.contains(m->quitTitle), c.way == Way::message);
    }
}

TEST(KeptRunningNotice, ClosingTheWindowNotifiesOncePerRunAndOnlyWithoutATray) {
    AppRig r;
    KeptRunningNotice::reset();
    bool trayShown = false;
    KeptRunningNotice::setTrayShown([&] { return trayShown; });
    ASSERT_TRUE(r.model->notifier().canUseLocalNotifications());

    // The program's own closing (as quitting closes every window) says nothing.
    QPointer<MainWindow> window = MainWindow::openOrRaise(*r.model);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(r.notifications.posted.empty());
    EXPECT_FALSE(KeptRunningNotice::told());

    // The person closes it: a notification, once in the run.
    window = MainWindow::openOrRaise(*r.model);
    KeptRunningNotice::personClosed(window, *r.model);
    ASSERT_EQ(r.notifications.posted.size(), 1u);
    EXPECT_EQ(r.notifications.posted[0].first, "Tolvenor keeps running");
    EXPECT_TRUE(KeptRunningNotice::told());
    KeptRunningNotice::personClosed(window, *r.model);
    EXPECT_EQ(r.notifications.posted.size(), 1u);

    // With the icon in a tray nothing is said, even the first time.
    KeptRunningNotice::reset();
    trayShown = true;
    KeptRunningNotice::personClosed(window, *r.model);
    EXPECT_EQ(r.notifications.posted.size(), 1u);
    EXPECT_FALSE(KeptRunningNotice::told());

    window->close();
    KeptRunningNotice::setTrayShown({});
    KeptRunningNotice::reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(KeptRunningMessage, TheProgramsMarkAReadableTextAndItsOwnButtons) {
    const auto notice = KeptRunningModel::onClose(false, false, false);
    ASSERT_TRUE(notice);
    {
        KeptRunningMessage box(*notice);
        box.adjustSize();
        const auto* mark = box.findChild<BrandMark*>();
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->hasImage());
        // The whole body, in a column wide enough to read in a few lines.
        QLabel* body = box.bodyLabel();
        EXPECT_EQ(body->text(), notice->body);
        EXPECT_EQ(body->width(), KeptRunningMessage::textWidth);
        const int lines =
            body->heightForWidth(body->width()) / QFontMetrics(body->font()).lineSpacing();
        EXPECT_LE(lines, 6);
        EXPECT_GE(body->height(), body->heightForWidth(body->width()));
        // "Keep Running" is the filled default, "Quit Tolvenor" the plain one.
        EXPECT_EQ(box.keepButton()->text(), "Keep Running");
        EXPECT_EQ(box.quitButton()->text(), "Quit Tolvenor");
        EXPECT_TRUE(dynamic_cast<FilledButton*>(box.keepButton())->filledFace(Scheme::light));
        EXPECT_FALSE(dynamic_cast<FilledButton*>(box.quitButton())->filledFace(Scheme::light));

        // Return keeps it running.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        EXPECT_EQ(box.result(), QDialog::Accepted);
        EXPECT_FALSE(box.quitChosen());
    }
    KeptRunningMessage box(*notice);
    box.quitButton()->click();
    EXPECT_TRUE(box.quitChosen());
}
