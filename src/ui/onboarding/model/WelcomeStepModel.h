#pragma once
// The welcome step's texts: the header under the mark and the hint of where the program lives:
// in the tray, or in its own window on a desktop without one. The phone is named only as what
// follows once a phone can link: none can link to this computer yet (the iPhone step says why).

#include "ui/onboarding/model/StepHeaderText.h"

struct WelcomeStepModel {
    StepHeaderText header{
        std::nullopt, QStringLiteral("Welcome to Tolvenor"),
        QStringLiteral("It keeps this computer awake while agents, renders and uploads run "
                       "and, once a phone can link, shows every computer's agents, servers and CI "
                       "on your iPhone. It only interrupts you when something breaks.")};
    QString hintSymbol = QStringLiteral("menubar.rectangle");
    QString hint = QStringLiteral("It lives in the tray. Three quick choices and you're set.");
    qreal markSize = 72;

    // `inTray`: the desktop has a system tray to hold the icon.
    static WelcomeStepModel make(bool inTray) {
        WelcomeStepModel m;
        if (!inTray)
            m.hint = QStringLiteral("It lives in its own window. Three quick choices and you're "
                                    "set.");
        return m;
    }
};
