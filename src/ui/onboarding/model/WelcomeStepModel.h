#pragma once
// The welcome step's texts: the header under the mark and the hint of where the program lives:
// in the tray, or in its own window on a desktop without one, and how many choices follow (the
// lid step only comes on a computer with a battery). The phone is named only as what follows
// once a phone can link: none can link to this computer yet (the iPhone step says why).

#include "ui/onboarding/model/StepHeaderText.h"
#include "ui/onboarding/OnboardingStep.h"

struct WelcomeStepModel {
    StepHeaderText header{
        std::nullopt, QStringLiteral("Welcome to Tolvenor"),
        QStringLiteral("It keeps this computer awake while agents, renders and uploads run "
                       "and, once a phone can link, shows every computer's agents, servers and CI "
                       "on your iPhone. It only interrupts you when something breaks.")};
    QString hintSymbol = QStringLiteral("menubar.rectangle");
    QString hint = QStringLiteral("It lives in the tray. Three quick choices and you're set.");
    qreal markSize = 72;

    // `inTray`: the desktop has a system tray to hold the icon. `hasBattery`: the lid step is
    // among the steps.
    static WelcomeStepModel make(bool inTray, bool hasBattery) {
        WelcomeStepModel m;
        // Every step between this one and the last asks for one choice.
        const size_t choices = Onboarding::visibleSteps(hasBattery).size() - 2;
        const QString count = choices == 2 ? QStringLiteral("Two") : QStringLiteral("Three");
        m.hint = (inTray ? QStringLiteral("It lives in the tray. ")
                         : QStringLiteral("It lives in its own window. ")) +
                 count + QStringLiteral(" quick choices and you're set.");
        return m;
    }
};
