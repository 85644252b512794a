#pragma once
#include "platform/Appearance.h"

namespace platform {

// A colour-scheme preference that a test sets.
class FakeAppearance : public Appearance {
public:
    std::optional<bool> dark;
    std::optional<bool> prefersDark() override { return dark; }
};

} // namespace platform
