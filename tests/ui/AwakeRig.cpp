/*
 * Installs the fake holders and listing, then builds a real watcher, whose clock reads rig.now,
 * and a real battery monitor over the MonitorRig's engine, notifier and defaults. Teardown
 * destroys both services before uninstalling the fakes they read.
 */
#include "AwakeRig.h"

AwakeRig::AwakeRig() {
    platform::SleepHolders::install(&holders);
    platform::ProcessListing::install(&listing);
    listing.set(QString());
    watcher = std::make_unique<AgentWatcher>(*rig.engine, *rig.notifier, rig.defaults,
                                             [this] { return rig.now; });
    battery = std::make_unique<BatteryMonitor>(*rig.engine, *rig.notifier, rig.defaults);
}

AwakeRig::~AwakeRig() {
    battery.reset();
    watcher.reset();
    platform::ProcessListing::install(nullptr);
    platform::SleepHolders::install(nullptr);
}
