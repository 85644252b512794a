#include "ui/WindowRouter.h"

#include <QApplication>
#include <QWidget>

namespace {
WindowRouter* installed = nullptr;
}

WindowRouter& WindowRouter::current()
{
    static WindowRouter own;
    return installed ? *installed : own;
}

void WindowRouter::setCurrent(WindowRouter* router)
{
    installed = router;
}

void WindowRouter::openMain()
{
    if (main_)
        main_();
}

void WindowRouter::openSettings()
{
    if (settings_)
        settings_();
}

void WindowRouter::openOnboarding(Onboarding::Step step)
{
    if (onboarding_)
        onboarding_(step);
}

void WindowRouter::closePanel()
{
    if (panelCloser_)
        panelCloser_();
}

void WindowRouter::bringForward()
{
    // A tray program has no dock to click; raising the active window is what "forward" means.
    if (QWidget* w = QApplication::activeWindow()) {
        w->raise();
        w->activateWindow();
    }
}
