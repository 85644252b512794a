#pragma once
// The stay-awake step: its header and the three choices as cards, the one matching the
// current choice selected.

#include "ui/onboarding/model/OnboardingAwakeMode.h"
#include "ui/onboarding/model/StepHeaderText.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <vector>

struct StayAwakeStepModel {
    struct Option {
        Onboarding::AwakeMode mode = Onboarding::AwakeMode::automatic;
        QString title;
        QString detail;
        bool recommended = false;
        bool selected = false;
        QString symbol;                   // the radio mark
        std::optional<PaletteColor> tint; // glow when selected, none for the secondary colour
        bool operator==(const Option&) const = default;
    };

    StepHeaderText header{QStringLiteral("cup.and.saucer.fill"),
                          QStringLiteral("When should it stay awake?"),
                          QStringLiteral("You can change this any time from the tray icon.")};
    QString badge = QStringLiteral("Recommended");
    std::vector<Option> options;

    // `inTray`: the choice is changed from the tray icon's panel, else in the main window.
    static StayAwakeStepModel make(Onboarding::AwakeMode current, bool inTray = true);
};
