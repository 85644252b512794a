#pragma once
// The one list of hook agents. The installer, the hook status, the settings row and the job
// wiring walk it in this order (Claude Code, then Codex); adding a hook agent means writing
// its kit and adding it here.

#include "jobs/HookKit.h"

#include <vector>

namespace HookKits {

const std::vector<const HookKit*>& all();

// The kit of the agent with this catalogue id; null when the agent has no hook.
const HookKit* find(const QString& agent);

} // namespace HookKits
