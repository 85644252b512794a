#pragma once
// The onboarding window: at most one, 500 x 460, titled and closable but not resizable. Opening
// it again replaces the open one with a new window at the requested step. Closing it keeps the
// window object until the next opening; Escape closes it just so. Opening sets
// "onboarding.completed.v1", so the onboarding opens by itself on the first launch only.

#include "ui/onboarding/OnboardingStep.h"

class AppModel;
class OnboardingView;
class QWidget;
class WindowRouter;

namespace OnboardingWindow {

inline constexpr const char* completedKey = "onboarding.completed.v1";

// The window opened last (closed or not); none before the first opening.
QWidget* window();
// The view inside it.
OnboardingView* view();

// Closes any open onboarding window and opens a new one at `step`. Main thread only.
void show(AppModel& model, Onboarding::Step step);

// Opens the onboarding at its welcome step through the window router unless
// "onboarding.completed.v1" is true. Opening sets the flag, so this happens on the first launch
// only, whether or not the person goes through to the end.
void openOnFirstLaunch();

// Tells the router how the onboarding is opened; `model` outlives the router's use of it.
void registerWith(WindowRouter& router, AppModel& model);

} // namespace OnboardingWindow
