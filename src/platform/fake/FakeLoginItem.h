#pragma once
#include "platform/LoginItem.h"

#include <QStringList>

namespace platform {

// A login item in memory: tests say whether changes fail and what the system then reports.
class FakeLoginItem : public LoginItem {
public:
    bool registered = false;
    std::optional<QString> failure; // the error of every change while set
    QStringList calls;              // "register", "unregister", "enabled" in order

    bool enabled() override {
        calls << QStringLiteral("enabled");
        return registered;
    }
    std::optional<QString> registerApp() override {
        calls << QStringLiteral("register");
        if (failure) return failure;
        registered = true;
        return std::nullopt;
    }
    std::optional<QString> unregisterApp() override {
        calls << QStringLiteral("unregister");
        if (failure) return failure;
        registered = false;
        return std::nullopt;
    }
};

} // namespace platform
