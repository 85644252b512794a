#pragma once
// One way to open the program's windows from anywhere in the views: the main window, the
// settings window, the onboarding window at a step; to close the menu-bar panel and to bring
// the program forward. Each window registers how it is opened; a window that has not
// registered is simply not opened. Views reach the router through `current()`; tests put a
// recorder in its place with `setCurrent()`.

#include "ui/onboarding/OnboardingStep.h"

#include <functional>

class WindowRouter {
public:
    WindowRouter() = default;
    virtual ~WindowRouter() = default;
    WindowRouter(const WindowRouter&) = delete;
    WindowRouter& operator=(const WindowRouter&) = delete;

    // The router the views use: the program's own unless a test installed another.
    static WindowRouter& current();
    // Installs `router` (not owned) as the current one; nullptr goes back to the program's own.
    static void setCurrent(WindowRouter* router);

    virtual void openMain();
    virtual void openSettings();
    virtual void openOnboarding(Onboarding::Step step);
    virtual void closePanel();
    virtual void bringForward();

    // Registration by the windows themselves (and the panel's tray controller for closing).
    // A registration replaces the earlier one; an empty function removes it.
    void registerMain(std::function<void()> open) { main_ = std::move(open); }
    void registerSettings(std::function<void()> open) { settings_ = std::move(open); }
    void registerOnboarding(std::function<void(Onboarding::Step)> open)
    {
        onboarding_ = std::move(open);
    }
    void registerPanelCloser(std::function<void()> close) { panelCloser_ = std::move(close); }

    bool hasMain() const { return bool(main_); }
    bool hasSettings() const { return bool(settings_); }
    bool hasOnboarding() const { return bool(onboarding_); }

private:
    std::function<void()> main_;
    std::function<void()> settings_;
    std::function<void(Onboarding::Step)> onboarding_;
    std::function<void()> panelCloser_;
};
