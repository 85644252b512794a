/*
 * Lists the awake module's self-tests as steps, each paired with a short code.
 */
#include "awake/SelfTests.h"

#include "process/ActivityTracker.h"
#include "awake/AgentWatcher.h"
#include "awake/NotificationBudget.h"

std::vector<SelfTestStep> selftests::awake() {
    return {
        {"A1", ActivityTracker::selfTest},
        {"D1", NotificationBudget::selfTest},
        {"B13", AgentWatcher::selfTestHookCover},
    };
}
