#include "ui/window/KeptRunningNotice.h"

#include "app/AppModel.h"
#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "platform/Bundle.h"
#include "platform/LocalNotifications.h"
#include "platform/Runtime.h"
#include "ui/panel/Theme.h"
#include "ui/window/model/KeptRunningModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {
std::function<bool()> trayShown;
bool toldThisRun = false;
std::function<void(QMessageBox&)> messageHook;
} // namespace

void KeptRunningNotice::setTrayShown(std::function<bool()> shown) {
    trayShown = std::move(shown);
}

void KeptRunningNotice::watch(QWidget* window, AppModel& app) {
    if (window) window->installEventFilter(new KeptRunningNotice(window, app));
}

bool KeptRunningNotice::told() {
    return toldThisRun;
}

void KeptRunningNotice::reset() {
    toldThisRun = false;
}

void KeptRunningNotice::setMessageHook(std::function<void(QMessageBox&)> hook) {
    messageHook = std::move(hook);
}

KeptRunningNotice::KeptRunningNotice(QWidget* window, AppModel& app) : QObject(window), app_(app) {}

bool KeptRunningNotice::eventFilter(QObject* watched, QEvent* event) {
    // Quitting closes every window first (and a window may be closed by the program itself):
    // those closes are not spontaneous and must not stop the program with a question.
    if (event->type() == QEvent::Close && event->spontaneous() && watched == parent())
        personClosed(static_cast<QWidget*>(watched), app_);
    return QObject::eventFilter(watched, event);
}

void KeptRunningNotice::personClosed(QWidget* window, AppModel& app) {
    if (!window || Runtime::inert.load()) return;
    const auto notice = KeptRunningModel::onClose(trayShown && trayShown(), toldThisRun,
                                                  app.notifier().canUseLocalNotifications());
    if (!notice) return;
    toldThisRun = true;
    if (notice->way == KeptRunningModel::Way::notification) {
        platform::LocalNotifications::current().post(notice->title, notice->body);
        return;
    }

    // The title bar names the program alone (the desktop would add the name to any other
    // title); the message says the rest.
    QMessageBox box(QMessageBox::Information, Bundle::displayName(), notice->title,
                    QMessageBox::NoButton, window);
    box.setInformativeText(notice->body);
    box.setObjectName(QStringLiteral("KeptRunningMessage"));
    Theme::apply(&box, Theme::of(window).scheme());
    QPushButton* keep = box.addButton(notice->keepTitle, QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(notice->quitTitle, QMessageBox::DestructiveRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    if (messageHook) messageHook(box);
    box.exec();
    if (box.clickedButton() == quit) {
        // As Ctrl+Q in the window: every hold goes back first, then the program ends.
        app.engine().shutdown();
        QCoreApplication::quit();
    }
}
