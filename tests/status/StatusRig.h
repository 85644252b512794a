#pragma once
// A model for tests of the status snapshot: the real services (not started) over fake power
// holds, login item, process listing and table, sleep holders, host counters, sensors, apps,
// command runner (for `ps`), host name and browsers, in a private home. Readings reach the
// monitors through the fakes, as they would from the system.

#include "app/AppModel.h"
#include "support/ToolRoads.h"
#include "app/ServiceJournal.h"
#include "machine/AppIcons.h"
#include "machine/AppParts.h"
#include "machine/SensorMonitor.h"
#include "platform/fake/FakeBrowserTabSource.h"
#include "platform/fake/FakeCommandRunner.h"
#include "platform/fake/FakeDesktopApps.h"
#include "platform/fake/FakeHostName.h"
#include "platform/fake/FakeHostStatistics.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "platform/fake/FakeProcessListing.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/FakeSensors.h"
#include "platform/fake/FakeSleepHolders.h"
#include "process/ProcessMonitor.h"
#include "support/InstalledFakes.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <map>
#include <memory>
#include <QThreadPool>
#include <unistd.h>

struct StatusRig {
    static constexpr uint64_t GiB = 1ull << 30;

    StatusRig() {
        fakes.install<platform::PowerControl>(power);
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
        AppParts::forgetCommands();
        model = std::make_unique<AppModel>(journal);
    }
    ~StatusRig() {
        model.reset();
        // Readings still on the pool read the fakes: let them end first.
        QThreadPool::globalInstance()->waitForDone();
        AppIcons::forgetAll();
        AppParts::forgetCommands();
    }
    // A fresh model over the fakes as they are now (the installed memory is read at start).
    void rebuild() {
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        model = std::make_unique<AppModel>(journal);
    }
    StatusRig(const StatusRig&) = delete;
    StatusRig& operator=(const StatusRig&) = delete;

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
        model->memory().tick();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // One temperature reading through the fakes, published.
    void readTemperature() {
        QMetaObject::invokeMethod(&model->sensors(), "tick");
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // Two process samples, so that the last records carry CPU shares; `between` runs in
    // between (to burn CPU time).
    void sampleProcesses(const std::function<void()>& between = {}) {
        model->process().tick();
        waitUntil([&] { return !model->process().lastRecords().empty(); });
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        if (between) between();
        const auto before = model->process().lastRecords();
        model->process().tick();
        waitUntil([&] { return model->process().lastRecords() != before; });
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    TempHome home;
    platform::FakePowerControl power;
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
    ServiceJournal journal;
    std::unique_ptr<AppModel> model;
};
