#pragma once
#include "platform/Appearance.h"

#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

namespace platform {

// A colour-scheme preference that a test sets; `set` announces it as the desktop would.
class FakeAppearance : public Appearance {
public:
    std::optional<bool> dark;
    std::optional<bool> prefersDark() override { return dark; }
    void notifyChanges(QObject* context, std::function<void()> onChange) override {
        listeners_.emplace_back(context, std::move(onChange));
    }
    void set(std::optional<bool> value) {
        dark = value;
        for (auto& [context, onChange] : listeners_)
            if (context && onChange) onChange();
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners_;
};

} // namespace platform
