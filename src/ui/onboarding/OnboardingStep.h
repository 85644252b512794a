#pragma once
// The onboarding flow's steps, in the order they are shown. The raw values are stable: a
// caller that asks for a step by number gets nothing for a number outside the list.

#include <array>
#include <optional>
#include <vector>

namespace Onboarding {

enum class Step { welcome = 0, stayAwake = 1, lid = 2, iPhone = 3, done = 4 };

inline constexpr std::array<Step, 5> allSteps{Step::welcome, Step::stayAwake, Step::lid,
                                              Step::iPhone, Step::done};

inline std::optional<Step> stepFromRaw(int raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<Step>(raw);
}

// The steps this machine shows, in order: the lid step only where there is a lid to close,
// which a machine with a battery has. Worked out afresh whenever it is needed, so a battery
// that appears or goes away changes the flow at once.
inline std::vector<Step> visibleSteps(bool hasBattery)
{
    std::vector<Step> steps;
    for (Step s : allSteps)
        if (s != Step::lid || hasBattery)
            steps.push_back(s);
    return steps;
}

} // namespace Onboarding
