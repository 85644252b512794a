#pragma once
// The done step: the header and the summary of the choices, one row each for staying awake,
// the lid (only on a machine with one) and the iPhone; the iPhone row leads back to the iPhone
// step, which says why no phone can link, while none is connected.

#include "awake/AwakeEngine.h"
#include "cloud/CloudSync.h"
#include "ui/onboarding/model/OnboardingAwakeMode.h"
#include "ui/onboarding/model/StepHeaderText.h"

#include <vector>

struct DoneStepModel {
    struct Row {
        QString symbol;
        QString title;
        QString value;
        bool reopensPhone = false; // a plain button back to the iPhone step
        bool operator==(const Row&) const = default;
    };

    StepHeaderText header{QStringLiteral("checkmark.circle"), QStringLiteral("You're set"),
                          QStringLiteral("Tolvenor is in the tray. Click its icon to see this "
                                         "computer, or to change any of this.")};
    // In order; a divider indented 40 points stands between two rows.
    std::vector<Row> rows;

    // `inTray`: the desktop has a system tray; without one the program lives in its window.
    static DoneStepModel make(Onboarding::AwakeMode mode, bool hasBattery,
                              AwakeEngine::LidSetup lidSetup, CloudSync::PhoneLink phone,
                              bool inTray = true);
};
