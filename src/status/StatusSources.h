#pragma once
// Exactly what the status snapshot reads: the monitors, the awake engine, the agent watcher,
// the process sampler, the usage history, the browser-tab reader and the link to the phone,
// with the two moments the model keeps. The application model fills it in for the running
// program; a test fills it in from monitors over fakes, without building the application.
//
// References, not copies: the builder reads each service as it stands when it is called.

#include <optional>
#include <QDateTime>

class AgentWatcher;
class AwakeEngine;
class BatteryMonitor;
class BrowserTabsReader;
class CloudSync;
class LoadMonitor;
class LockMonitor;
class MemoryMonitor;
class ProcessMonitor;
class SensorMonitor;
class ThermalMonitor;
class UsageHistory;

struct StatusSources {
    const AwakeEngine& engine;
    const AgentWatcher& watcher;
    const BatteryMonitor& battery;
    const MemoryMonitor& memory;
    const ThermalMonitor& thermal;
    const SensorMonitor& sensors;
    const LoadMonitor& load;
    const LockMonitor& lock;
    const ProcessMonitor& process;
    const UsageHistory& usage;
    // Asked for a refresh at every snapshot (it rate-limits itself); no tabs without one.
    BrowserTabsReader* browserTabs = nullptr;
    // The link to the phone; no sync state without one.
    const CloudSync* cloud = nullptr;
    // When the phone last sent its test command.
    std::optional<QDateTime> lastPong;
    // Until when live mode runs; the distant past (or an invalid moment) while it is off.
    QDateTime liveUntil;
};
