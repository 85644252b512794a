#pragma once
// The onboarding flow's steps, in the order they are shown. The raw values are stable: a
// caller that asks for a step by number gets nothing for a number outside the list.

#include <optional>

namespace Onboarding {

enum class Step { welcome = 0, stayAwake = 1, lid = 2, iPhone = 3, done = 4 };

inline std::optional<Step> stepFromRaw(int raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<Step>(raw);
}

} // namespace Onboarding
