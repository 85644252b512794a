/*
 * Filters the main window's close events. On a close from the desktop, it asks KeptRunningModel
 * whether a notice is due, then either posts a notification or runs a modal KeptRunningMessage,
 * and quits when Quit was chosen. The tray callback, the told flag and the test hook are
 * file-level statics shared by every filter, so the notice is given at most once per run.
 */
#include "ui/window/KeptRunningNotice.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "platform/LocalNotifications.h"
#include "platform/Runtime.h"
#include "ui/panel/SchemeFollower.h"
#include "ui/window/KeptRunningMessage.h"
#include "ui/window/model/KeptRunningModel.h"
#include "ui/WindowOpening.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {
// Empty until setTrayShown is called, and an empty function counts as no tray.
std::function<bool()> trayShown;
bool toldThisRun = false;
std::function<void(KeptRunningMessage&)> messageHook;
} // namespace

void KeptRunningNotice::setTrayShown(std::function<bool()> shown) {
    trayShown = std::move(shown);
}

void KeptRunningNotice::watch(QWidget* window, AppModel& app) {
    // The filter's parent is the window, so it is destroyed with the window; a null window is
    // ignored.
    if (window) window->installEventFilter(new KeptRunningNotice(window, app));
}

bool KeptRunningNotice::told() {
    return toldThisRun;
}

void KeptRunningNotice::reset() {
    toldThisRun = false;
}

void KeptRunningNotice::setMessageHook(std::function<void(KeptRunningMessage&)> hook) {
    messageHook = std::move(hook);
}

KeptRunningNotice::KeptRunningNotice(QWidget* window, AppModel& app) : QObject(window), app_(app) {}

bool KeptRunningNotice::eventFilter(QObject* watched, QEvent* event) {
    // Quitting closes every window first (and a window may be closed by the program itself):
    // those closes are not spontaneous and must not stop the program with a question.
    if (event->type() == QEvent::Close && event->spontaneous() && watched == parent())
        personClosed(static_cast<QWidget*>(watched), app_);
    // The close is never blocked: the message, if any, is answered inside the filter, and then the
    // window closes.
    return QObject::eventFilter(watched, event);
}

void KeptRunningNotice::personClosed(QWidget* window, AppModel& app) {
    if (!window || Runtime::inert.load()) return;
    const auto notice = KeptRunningModel::onClose(trayShown && trayShown(), toldThisRun,
                                                  app.notifier().canUseLocalNotifications());
    if (!notice) return;
    // Set before the notification or the message, so the notice is not given a second time later
    // in the run.
    toldThisRun = true;
    if (notice->way == KeptRunningModel::Way::notification) {
        platform::LocalNotifications::current().post(notice->title, notice->body);
        return;
    }

    // The window is the message's parent, for its scheme and its placement; exec blocks until the
    // person answers.
    KeptRunningMessage box(*notice, window);
    SchemeFollower::shared().follow(&box, window);
    WindowOpening::place(&box, window);
    if (messageHook) messageHook(box);
    box.exec();
    if (box.quitChosen()) {
        // As Ctrl+Q in the window: every hold goes back first, then the program ends.
        app.engine().shutdown();
        QCoreApplication::quit();
    }
}
