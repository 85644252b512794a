#pragma once
// The awake services the panel's awake views read, for real, over fake power holds, a fake
// process listing and sleep holders, private defaults and a private home.

#include "awake/AgentWatcher.h"
#include "awake/BatteryMonitor.h"
#include "awake/MonitorRig.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeSleepHolders.h"
#include "support/TempHome.h"

#include <memory>

struct AwakeRig {
    AwakeRig();
    ~AwakeRig();
    AwakeRig(const AwakeRig&) = delete;
    AwakeRig& operator=(const AwakeRig&) = delete;

    MonitorRig rig;
    TempHome home;
    platform::FakeSleepHolders holders;
    platform::FakeProcessListing listing;
    std::unique_ptr<AgentWatcher> watcher;
    std::unique_ptr<BatteryMonitor> battery;

    AwakeEngine& engine() { return *rig.engine; }
};
