// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "app/SelfTestChains.h"
#include "workspace/AgentStatusReader.h"
#include "workspace/RunnerJobs.h"
#include "workspace/WorktreeGit.h"

std::vector<SelfTestStep> selftests::workspace() {
    return {
        {"A2", AgentStatusReader::selfTest},
        {"A3", WorktreeGit::selfTest},
        {"A7", RunnerJobs::selfTest},
    };
}
