#pragma once
// A window router that records what the views asked for and opens nothing. It installs
// itself as the current router for its lifetime.

#include "ui/WindowRouter.h"

#include <QString>
#include <QStringList>

class RecordingWindowRouter : public WindowRouter {
public:
    RecordingWindowRouter() { WindowRouter::setCurrent(this); }
    ~RecordingWindowRouter() override { WindowRouter::setCurrent(nullptr); }

    void openMain() override { calls << QStringLiteral("main"); }
    void openSettings() override { calls << QStringLiteral("settings"); }
    void openOnboarding(Onboarding::Step step) override
    {
        calls << QStringLiteral("onboarding:%1").arg(static_cast<int>(step));
    }
    void closePanel() override { calls << QStringLiteral("closePanel"); }
    void bringForward() override { calls << QStringLiteral("forward"); }

    QStringList calls;
};
