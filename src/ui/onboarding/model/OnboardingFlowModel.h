#pragma once
// The frame of the onboarding around the current step: the dots, the step area's placement and
// the button bar, worked out from the step and what the services report. The widgets only lay
// out what this says.

#include "awake/AwakeEngine.h"
#include "cloud/CloudSync.h"
#include "ui/onboarding/OnboardingStep.h"

#include <optional>
#include <QString>
#include <vector>

struct OnboardingFlowModel {
    struct Inputs {
        Onboarding::Step step = Onboarding::Step::welcome;
        bool hasBattery = false;
        AwakeEngine::LidSetup lidSetup = AwakeEngine::LidSetup::notInstalled;
        CloudSync::PhoneLink phone = CloudSync::PhoneLink::unknown;
    };

    enum class Action { back, forward, installLid, done };

    struct Button {
        QString title;
        Action action = Action::forward;
        bool isDefault = false; // answers the Return key and is drawn as the default button
        bool operator==(const Button&) const = default;
    };

    int dotCount = 0;
    // The dot drawn wide for the current step; none when the step is not among the visible ones.
    std::optional<int> wideDot;
    QString dotsLabel;           // "Step 2 of 5"
    std::vector<Button> buttons; // leading to trailing; "Back" first when there is one
    bool contentAtTop = false;   // else centred in the step area

    bool operator==(const OnboardingFlowModel&) const = default;

    static OnboardingFlowModel make(const Inputs& inputs);
    // The step `by` places away among the visible steps; none when `from` is not visible or
    // the move leaves the list (there is no wrapping).
    static std::optional<Onboarding::Step> go(Onboarding::Step from, int by, bool hasBattery);
    // The button that answers Return, if any.
    const Button* defaultButton() const;
};
