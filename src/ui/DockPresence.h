#pragma once
// The program's icon among the running applications shows only while an ordinary window (main
// window, settings, onboarding) is open; with the tray panel alone the program lives in the
// tray. The rule is pure; the windows are read from Qt and the policy goes to the platform.

#include "platform/ActivationPolicy.h"

#include <vector>

class QWidget;

namespace DockPresence {

using Policy = platform::ActivationPolicy::Policy;

// The window levels the rule tells apart.
inline constexpr int belowLevel = -1;
inline constexpr int normalLevel = 0;
inline constexpr int floatingLevel = 3;

// What the rule needs to know of one window.
struct Window {
    bool visible = false; // shown and not minimised
    bool titled = false;  // has a title bar
    bool panel = false;   // a popup, tool or splash window (the tray panel among them)
    int level = normalLevel;
    bool operator==(const Window&) const = default;
};

// A window counts when it is visible, titled, not a panel and at the normal level.
bool counts(const Window& window);
// Regular while at least one window counts, accessory otherwise.
Policy wanted(const std::vector<Window>& windows);
// Sets `wanted` on `policy` unless it is already in force; turning regular also brings the
// program to the front, so the window that just opened comes forward.
void apply(Policy wanted, platform::ActivationPolicy& policy);

Window facts(const QWidget& window);
// The program's top-level windows.
std::vector<Window> windows();

// Recomputes and applies the policy (main thread).
void update();
// Watches every window's activation, closing and minimising, each of which schedules an
// `update()` one event-loop turn later (by then a closing window is no longer visible).
// Registers once per process; does not update by itself.
void start();
// How many window notices are watched (0 before `start()`).
int observerCount();

} // namespace DockPresence
