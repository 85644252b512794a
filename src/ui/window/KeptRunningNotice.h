#pragma once
// Says once per run, as the main window closes while no tray shows the icon, that the program
// keeps running and how to get back in or out (KeptRunningModel): a notification where a
// notification service answers, else a small message over the window, whose Quit button ends
// the program as Ctrl+Q does.

#include <functional>
#include <QObject>

class AppModel;
class KeptRunningMessage;
class QWidget;

class KeptRunningNotice : public QObject {
    Q_OBJECT
public:
    // Whether a tray shows the program's icon right now; without this answer there is none.
    static void setTrayShown(std::function<bool()> shown);
    // Watches `window` (the main window) closing, for as long as it lives.
    static void watch(QWidget* window, AppModel& app);
    // Whether it has been said in this run; `reset` makes it unsaid (for tests).
    static bool told();
    static void reset();
    // Runs with the message before it is shown (tests answer it); none shows it as it is.
    static void setMessageHook(std::function<void(KeptRunningMessage&)> hook);
    // What the person's closing of `window` brings: the notification or the message, when
    // one is due. Only a close from the desktop (the title bar's button, the window manager's
    // key) is the person's: the program's own closing of every window as it quits is not.
    static void personClosed(QWidget* window, AppModel& app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeptRunningNotice(QWidget* window, AppModel& app);

    AppModel& app_;
};
