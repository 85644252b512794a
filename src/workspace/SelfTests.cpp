// The self-test steps of this subsystem (see app/SelfTestChains.h).
#include "app/SelfTestChains.h"
#include "process/CommandRedaction.h"
#include "workspace/AgentStatusReader.h"
#include "workspace/BackgroundServices.h"
#include "workspace/ExpoProject.h"
#include "workspace/RunnerJobs.h"
#include "workspace/WorktreeGit.h"
#include "workspace/WorktreeProcesses.h"

std::vector<SelfTestStep> selftests::workspace() {
    return {
        {"A2", AgentStatusReader::selfTest},
        {"A3", WorktreeGit::selfTest},
        {"A4", WorktreeProcesses::selfTest},
        {"A7", RunnerJobs::selfTest},
        {"A8", ExpoProject::selfTest},
        // The redactor's own cases, then the step names read through it.
        {"B4",
         [] {
             const bool redaction = CommandRedaction::selfTest();
             return BackgroundServices::selfTest() && redaction;
         }},
    };
}
