#include "ui/window/model/KeptRunningModel.h"

std::optional<KeptRunningModel> KeptRunningModel::onClose(bool trayShown, bool alreadyTold,
                                                          bool notificationsAnswer) {
    if (trayShown || alreadyTold) return std::nullopt;
    KeptRunningModel m;
    m.way = notificationsAnswer ? Way::notification : Way::message;
    // A notification arrives after the window has gone, so it names the window's shortcut as
    // something to find again; the message still has the window behind it and a Quit button.
    m.body = QStringLiteral(
        "Closing the window doesn't quit it: Tolvenor keeps watching your work and keeps this "
        "computer awake while that work runs. Start Tolvenor again to bring the window back. ");
    m.body +=
        notificationsAnswer
            ? QStringLiteral("To quit, press Ctrl+Q in its window.")
            : QStringLiteral("To quit, choose Quit Tolvenor here or press Ctrl+Q in its window.");
    return m;
}
