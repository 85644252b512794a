#pragma once

#include "agents/AgentCatalog.h"
#include "process/ProcInfo.h"

// True when this test program's own path names an agent (a clone kept under ~/codex/, say).
// Every process the tests start then counts as an agent's child, so a test of what is left
// out for an agent's sake can tell nothing there and is skipped.
inline bool ownPathNamesAnAgent() {
    const auto path = ProcInfo::executablePath(ProcInfo::ownPID());
    return path && AgentCatalog::agentForExecutablePath(*path);
}

#define SKIP_WHERE_OWN_PATH_NAMES_AN_AGENT()                                                       \
    if (ownPathNamesAnAgent())                                                                     \
    GTEST_SKIP() << "this test program's own path names an agent"
