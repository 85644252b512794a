/*
 * Keeps one kit per hook agent as function-local statics, made on first call, and finds a kit by
 * walking that list in order.
 */
#include "jobs/HookKits.h"

#include "jobs/ClaudeHookKit.h"
#include "jobs/CodexHookKit.h"

namespace HookKits {

const std::vector<const HookKit*>& all() {
    static const ClaudeHookKit claude;
    static const CodexHookKit codex;
    static const std::vector<const HookKit*> list = {&claude, &codex};
    return list;
}

const HookKit* find(const QString& agent) {
    // A linear scan: the first kit whose id matches wins, and an unknown id gives null.
    for (const HookKit* kit : all())
        if (kit->agent() == agent) return kit;
    return nullptr;
}

} // namespace HookKits
