#pragma once
// The lid step: what lid-closed mode does and what its setup installs, and a status line that
// follows the setup's state.

#include "awake/AwakeEngine.h"
#include "ui/onboarding/model/StepHeaderText.h"
#include "ui/panel/model/PaletteColor.h"

#include <optional>
#include <vector>

struct LidStepModel {
    struct Point {
        QString symbol;
        QString text;
        bool operator==(const Point&) const = default;
    };
    struct Status {
        QString symbol;
        QString text;
        PaletteColor color = PaletteColor::okGreen;
        bool operator==(const Status&) const = default;
    };

    StepHeaderText header{
        QStringLiteral("laptopcomputer"), QStringLiteral("Keep working with the lid closed?"),
        QStringLiteral("Optional. Closing a laptop's lid puts it to sleep, whatever apps ask.")};
    std::vector<Point> points;
    std::optional<Status> status; // none before any setup

    // `inTray`: the mode is turned on from the tray icon's panel, else in the main window.
    static LidStepModel make(AwakeEngine::LidSetup setup, bool inTray = true);
};
