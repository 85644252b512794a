#pragma once
// The stay-awake choice the onboarding offers, as one value. It is never stored: it is read
// off the awake engine and the agent watcher each time it is needed, and picking one turns it
// into their settings at once.

class AgentWatcher;
class AppModel;
class AwakeEngine;

namespace Onboarding {

// `automatic` is "while agents run" (`auto` is taken by the language).
enum class AwakeMode { automatic, always, off };

// A manual hold without an end reads as always; watched agents, or a timed hold while the
// watcher is off, as automatic; anything else as off.
AwakeMode awakeMode(bool manualOn, bool timed, bool watcherEnabled);
AwakeMode awakeMode(const AwakeEngine& engine, const AgentWatcher& watcher);
AwakeMode awakeMode(const AppModel& model);

// automatic: any manual hold ends (a timed one loses its end) and the watcher goes on.
// always: a manual hold until turned off; the watcher is left as it is.
// off: any manual hold ends and the watcher goes off.
void apply(AwakeMode mode, AwakeEngine& engine, AgentWatcher& watcher);
void apply(AwakeMode mode, AppModel& model);

} // namespace Onboarding
