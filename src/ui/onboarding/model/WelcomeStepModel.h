#pragma once
// The welcome step's texts: the header under the mark and the hint that the program lives in
// the menu bar.

#include "ui/onboarding/model/StepHeaderText.h"

struct WelcomeStepModel {
    StepHeaderText header{
        std::nullopt, QStringLiteral("Welcome to Tolvenor"),
        QStringLiteral("It keeps this Mac awake while agents, renders and uploads run, and shows "
                       "every Mac's agents, servers and CI on your iPhone. It only interrupts you "
                       "when something breaks.")};
    QString hintSymbol = QStringLiteral("menubar.rectangle");
    QString hint = QStringLiteral("It lives in the menu bar. Three quick choices and you're set.");
    qreal markSize = 72;
};
