#pragma once
// What closing the main window says when the window is the only way in (no tray): the program
// keeps running, watching and holding as before, and says so once per run, so that nobody is
// left with an invisible copy that may be keeping the computer awake. Where a notification
// service answers it is a notification; else a small message before the window goes, which
// also offers to quit.

#include <optional>
#include <QString>

struct KeptRunningModel {
    enum class Way { notification, message };

    Way way = Way::message;
    QString title = QStringLiteral("Tolvenor keeps running");
    QString body;
    // The message's buttons; the notification has none.
    QString keepTitle = QStringLiteral("Keep Running");
    QString quitTitle = QStringLiteral("Quit Tolvenor");

    bool operator==(const KeptRunningModel&) const = default;

    // What to say as the window closes: nothing while a tray shows the icon (the way back is in
    // sight) or once it has been said in this run.
    static std::optional<KeptRunningModel> onClose(bool trayShown, bool alreadyTold,
                                                   bool notificationsAnswer);
};
