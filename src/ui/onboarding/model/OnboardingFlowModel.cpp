/*
 * Derives the frame for a step from the list of visible steps. The dot count and the wide dot come
 * from the step's position in that list, and go moves by an offset within the same list. The
 * buttons come from the step and from the lid and phone states. make and go both call visibleSteps
 * with the battery flag, so given the same flag the dots and the navigation agree on which steps
 * exist.
 */
#include "ui/onboarding/model/OnboardingFlowModel.h"

#include <algorithm>

using Onboarding::Step;

namespace {

// Converts from UTF-8, so titles with non-ASCII characters such as "Set Up…" keep their ellipsis.
OnboardingFlowModel::Button button(const char* title, OnboardingFlowModel::Action action,
                                   bool isDefault = false) {
    return {QString::fromUtf8(title), action, isDefault};
}

} // namespace

OnboardingFlowModel OnboardingFlowModel::make(const Inputs& in) {
    OnboardingFlowModel m;
    const std::vector<Step> visible = Onboarding::visibleSteps(in.hasBattery);
    m.dotCount = int(visible.size());
    const auto at = std::find(visible.begin(), visible.end(), in.step);
    // A step missing from the visible list leaves wideDot empty, but the label still reads as step
    // 1.
    int position = 1;
    if (at != visible.end()) {
        m.wideDot = int(at - visible.begin());
        // The index is zero-based and the label one-based: the third visible step gives wideDot 2
        // and "Step 3 of N".
        position = *m.wideDot + 1;
    }
    m.dotsLabel = QStringLiteral("Step %1 of %2").arg(position).arg(m.dotCount);
    m.contentAtTop = in.step == Step::stayAwake || in.step == Step::lid || in.step == Step::iPhone;

    const Button back = button("Back", Action::back);
    switch (in.step) {
    case Step::welcome:
        m.buttons = {button("Get Started", Action::forward, true)};
        break;
    case Step::stayAwake:
        m.buttons = {back, button("Continue", Action::forward, true)};
        break;
    case Step::lid:
        // Once the lid is set up, a plain Continue replaces the setup buttons. Otherwise Not Now
        // moves on without setup, and Set Up is the default button.
        if (in.lidSetup == AwakeEngine::LidSetup::ready)
            m.buttons = {back, button("Continue", Action::forward, true)};
        else
            m.buttons = {back, button("Not Now", Action::forward),
                         button("Set Up…", Action::installLid, true)};
        break;
    case Step::iPhone:
        // Without a connected phone the step has no default button, so Return does nothing there.
        if (in.phone == CloudSync::PhoneLink::connected)
            m.buttons = {back, button("Continue", Action::forward, true)};
        else
            m.buttons = {back, button("Skip for Now", Action::forward)};
        break;
    case Step::done:
        m.buttons = {button("Done", Action::done, true)};
        break;
    }
    return m;
}

std::optional<Step> OnboardingFlowModel::go(Step from, int by, bool hasBattery) {
    const std::vector<Step> visible = Onboarding::visibleSteps(hasBattery);
    const auto at = std::find(visible.begin(), visible.end(), from);
    if (at == visible.end()) return std::nullopt;
    // Worked in signed long, so moving from index 0 by -1 gives -1, which returns none rather than
    // wrapping around.
    const long to = long(at - visible.begin()) + by;
    if (to < 0 || to >= long(visible.size())) return std::nullopt;
    return visible[size_t(to)];
}

// The first default button wins; make marks at most one button per step.
const OnboardingFlowModel::Button* OnboardingFlowModel::defaultButton() const {
    for (const Button& b : buttons)
        if (b.isDefault) return &b;
    return nullptr;
}
