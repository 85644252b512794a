/*
 * Maps between the onboarding's single stay-awake choice and the engine and watcher settings,
 * reading and writing through them each time it is used. The object and app-model overloads only
 * gather their inputs and pass them on to the boolean awakeMode and the first apply.
 */
#include "ui/onboarding/model/OnboardingAwakeMode.h"

#include "app/AppModel.h"
#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"

namespace Onboarding {

AwakeMode awakeMode(bool manualOn, bool timed, bool watcherEnabled) {
    // The order of these tests matters. Manual on, untimed, watcher on gives always. Manual on,
    // timed, watcher off falls through to automatic on the third test.
    if (manualOn && !timed) return AwakeMode::always;
    if (watcherEnabled) return AwakeMode::automatic;
    if (manualOn) return AwakeMode::automatic;
    return AwakeMode::off;
}

// A remaining time that has a value counts as a timed hold.
AwakeMode awakeMode(const AwakeEngine& engine, const AgentWatcher& watcher) {
    return awakeMode(engine.manualOn(), engine.remaining().has_value(), watcher.enabled());
}

AwakeMode awakeMode(const AppModel& model) {
    return awakeMode(model.engine(), model.watcher());
}

void apply(AwakeMode mode, AwakeEngine& engine, AgentWatcher& watcher) {
    switch (mode) {
    case AwakeMode::automatic:
        engine.setDeadline(std::nullopt);
        engine.setManualOn(false);
        watcher.setEnabled(true);
        break;
    case AwakeMode::always:
        engine.startManual(std::nullopt);
        break;
    case AwakeMode::off:
        engine.setDeadline(std::nullopt);
        engine.setManualOn(false);
        watcher.setEnabled(false);
        break;
    }
}

void apply(AwakeMode mode, AppModel& model) {
    apply(mode, model.engine(), model.watcher());
}

} // namespace Onboarding
