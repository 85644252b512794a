#pragma once
// The sources of the status snapshot for its tests, without the application: the real services
// (not started) made one by one over private defaults, fake power holds, notifications, process
// listing and table, sleep holders, host counters, sensors, apps, command runner (for `ps`),
// host name and browsers, in a private home, with the link to the phone made and not started.
// Readings reach the monitors through the fakes, as they would from the system.

#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/Notifier.h"
#include "awake/ThermalMonitor.h"
#include "cloud/CloudSync.h"
#include "machine/AppIcons.h"
#include "machine/AppParts.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/MemoryMonitor.h"
#include "machine/SensorMonitor.h"
#include "machine/UsageHistory.h"
#include "platform/fake/FakeBrowserTabSource.h"
#include "platform/fake/FakeCommandRunner.h"
#include "platform/fake/FakeDesktopApps.h"
#include "platform/fake/FakeHostName.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeHostStatistics.h"
#include "platform/fake/FakeLocalNotifications.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/FakeSensors.h"
#include "platform/fake/FakeSleepHolders.h"
#include "process/ProcessMonitor.h"
#include "status/StatusSources.h"
#include "support/InstalledFakes.h"
#include "support/TempHome.h"
#include "support/ToolRoads.h"
#include "support/WaitUntil.h"

#include <functional>
#include <map>
#include <memory>
#include <QCoreApplication>
#include <QThreadPool>
#include <unistd.h>

struct StatusRig {
    static constexpr uint64_t GiB = 1ull << 30;

    StatusRig() {
        fakes.install<platform::Defaults>(defaults);
        fakes.install<platform::PowerControl>(power);
        fakes.install<platform::LocalNotifications>(local);
        fakes.install<platform::LoginItem>(login);
        fakes.install<platform::ProcessListing>(listing);
        fakes.install<platform::SleepHolders>(holders);
        fakes.install<platform::HostStatistics>(host);
        fakes.install<platform::ProcessTable>(table);
        fakes.install<platform::DesktopApps>(apps);
        fakes.install<platform::CommandRunner>(runner);
        fakes.install<platform::Sensors>(sensors);
        fakes.install<platform::HostName>(hostName);
        fakes.install<platform::BrowserTabSource>(browsers);
        listing.set(QString());
        host.setPhysicalMemory(16 * GiB);
        host.setUptime(3600);
        hostName.name = QStringLiteral("Ada's Workstation");
        runner.setHandler(
            [this](const QString& path,
                   const QStringList& args) -> std::optional<platform::CommandResult> {
                if (!path.endsWith(QStringLiteral("/ps"))) return std::nullopt;
                // "-o pid=,command= -p 1,2,3": one line per pid the test gave a command.
                QByteArray out;
                for (const QString& pid : args.value(3).split(u',')) {
                    const auto it = commands.find(pid.toInt());
                    if (it != commands.end())
                        out += pid.toUtf8() + ' ' + it->second.toUtf8() + '\n';
                }
                return platform::CommandResult{out, 0};
            });
        AppIcons::forgetAll();
        AppParts::forgetKinds();
        make();
    }
    ~StatusRig() {
        forget();
        AppIcons::forgetAll();
        AppParts::forgetKinds();
    }
    // Fresh services over the fakes as they are now (the installed memory is read when the
    // memory monitor is made).
    void rebuild() {
        forget();
        make();
    }
    StatusRig(const StatusRig&) = delete;
    StatusRig& operator=(const StatusRig&) = delete;

    // What the snapshot reads, as the running program hands it over.
    StatusSources sources() const {
        return StatusSources{
            .engine = *engine,
            .watcher = *watcher,
            .battery = *battery,
            .memory = *memory,
            .thermal = *thermal,
            .sensors = *sensorMonitor,
            .load = *load,
            .lock = *lock,
            .process = *process,
            .usage = *usage,
            .browserTabs = nullptr,
            .cloud = cloud.get(),
            .lastPong = lastPong,
            .liveUntil = liveUntil,
        };
    }

    // A process of the person's own in the fake table.
    void put(int32_t pid, const QString& path, const std::optional<QString>& cwd,
             uint64_t footprint = 0, const QString& command = {}) {
        platform::FakeProcessTable::Process p;
        p.identity.ppid = 1;
        p.identity.uid = uint32_t(::getuid());
        p.identity.shortName = path.section(u'/', -1).left(15);
        p.path = path;
        p.cwd = cwd;
        p.usage->footprint = footprint;
        table.put(pid, p);
        processes[pid] = p;
        if (!command.isEmpty()) commands[pid] = command;
    }
    // Adds CPU time to a process (seen at the next sample).
    void burn(int32_t pid, uint64_t nanos) {
        processes[pid].usage->cpuTimeNs += nanos;
        table.put(pid, processes[pid]);
    }

    // One memory reading through the fakes, published.
    void readMemory() {
        memory->tick();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // One temperature reading through the fakes, published.
    void readTemperature() {
        QMetaObject::invokeMethod(sensorMonitor.get(), "tick");
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // Two process samples, so that the last records carry CPU shares; `between` runs in
    // between (to burn CPU time).
    void sampleProcesses(const std::function<void()>& between = {}) {
        process->tick();
        waitUntil([&] { return !process->lastRecords().empty(); });
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        if (between) between();
        const auto before = process->lastRecords();
        process->tick();
        waitUntil([&] { return process->lastRecords() != before; });
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    TempHome home;
    platform::MemoryDefaults defaults;
    platform::FakePowerControl power;
    platform::FakeLocalNotifications local;
    platform::FakeLoginItem login;
    platform::FakeProcessListing listing;
    platform::FakeSleepHolders holders;
    platform::FakeHostStatistics host;
    platform::FakeProcessTable table;
    platform::FakeDesktopApps apps;
    platform::FakeCommandRunner runner;
    platform::FakeSensors sensors;
    platform::FakeHostName hostName;
    platform::FakeBrowserTabSource browsers;
    ToolRoads roads; // command lines through the ps fixture below
    std::map<int32_t, platform::FakeProcessTable::Process> processes;
    std::map<int32_t, QString> commands;
    InstalledFakes fakes; // after the fakes: emptied before they go
    // When the phone last sent its test command, and until when live mode runs.
    std::optional<QDateTime> lastPong;
    QDateTime liveUntil;
    // After the fakes and their slots: the services go first.
    std::unique_ptr<AwakeEngine> engine;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<AgentWatcher> watcher;
    std::unique_ptr<BatteryMonitor> battery;
    std::unique_ptr<ThermalMonitor> thermal;
    std::unique_ptr<MemoryMonitor> memory;
    std::unique_ptr<SensorMonitor> sensorMonitor;
    std::unique_ptr<LoadMonitor> load;
    std::unique_ptr<LockMonitor> lock;
    std::unique_ptr<ProcessMonitor> process;
    std::unique_ptr<UsageHistory> usage;
    std::unique_ptr<CloudSync> cloud;

private:
    void make() {
        engine = std::make_unique<AwakeEngine>(defaults);
        notifier = std::make_unique<Notifier>();
        watcher = std::make_unique<AgentWatcher>(*engine, *notifier, defaults);
        battery = std::make_unique<BatteryMonitor>(*engine, *notifier, defaults);
        thermal = std::make_unique<ThermalMonitor>(*engine, *notifier);
        memory = std::make_unique<MemoryMonitor>();
        sensorMonitor = std::make_unique<SensorMonitor>();
        load = std::make_unique<LoadMonitor>();
        lock = std::make_unique<LockMonitor>();
        process = std::make_unique<ProcessMonitor>();
        usage = std::make_unique<UsageHistory>();
        cloud = std::make_unique<CloudSync>([] { return std::optional<MachineStatus>(); },
                                            [](const QString&) { return false; });
    }
    // Readings still on the pool read the fakes and the services: let them end first.
    void forget() {
        QThreadPool::globalInstance()->waitForDone();
        cloud.reset();
        usage.reset();
        process.reset();
        lock.reset();
        load.reset();
        sensorMonitor.reset();
        memory.reset();
        thermal.reset();
        battery.reset();
        watcher.reset();
        notifier.reset();
        engine.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
};
