#pragma once
// A cloud link over a rig's database, with a clock the test moves, a snapshot and extras the
// test sets, a command handler that writes down what it is given, and icons the test draws.

#include "cloud/CloudRig.h"
#include "cloud/CloudSync.h"
#include "platform/MachineIdentity.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <map>

class LinkFixture : public ::testing::Test {
public:
    using Op = platform::InjectingCloudContainer::Op;

    void SetUp() override {
        sync = std::make_unique<CloudSync>([this] { return snapshot; },
                                           [this](const QString& action) {
                                               handled << action;
                                               return true;
                                           });
        sync->setClock([this] { return clock; });
        sync->setIconSource([this](const QString& id, int pixels) -> std::optional<QByteArray> {
            iconAsks << QStringLiteral("%1@%2").arg(id).arg(pixels);
            if (auto it = icons.find(id); it != icons.end()) return it->second;
            return std::nullopt;
        });
    }

    // Starts the link and waits for the first tick to end syncing.
    void startSyncing() {
        sync->start();
        ASSERT_TRUE(waitUntil([&] { return sync->state().isSyncing(); }))
            << sync->state().label().toStdString();
        rig.cloud->clearCalls();
    }
    // One tick, to its end.
    void tick() {
        run([&](CloudSync::Done done) { sync->tick(done); });
    }
    void run(const std::function<void(CloudSync::Done)>& start) {
        bool done = false;
        start([&done] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // Lets queued work run for a moment.
    static void settle() {
        waitUntil([] { return false; }, 50);
    }
    void advance(int seconds) { clock = clock.addSecs(seconds); }

    static QString id() { return MachineIdentity::machineID(); }
    std::optional<platform::CloudRecord> read(const QString& name) { return rig.cloud->read(name); }
    QStringList callsStartingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& c : rig.cloud->calls())
            if (c.startsWith(prefix)) out << c;
        return out;
    }

    // A snapshot with what the glance key and the icons read.
    static MachineStatus snap(bool holding, std::optional<int> percent = std::nullopt,
                              bool onAC = true, const QStringList& appIcons = {},
                              const QStringList& topIcons = {}) {
        MachineStatus s;
        s.host = "test";
        s.state = holding ? "awake" : "asleep-ok";
        s.holding = holding;
        if (percent) s.battery = MachineStatus::Battery{*percent, onAC, false, std::nullopt};
        if (!appIcons.isEmpty()) {
            s.apps.emplace();
            for (const QString& i : appIcons) {
                AppInfo app;
                app.title = i;
                app.icon = i;
                s.apps->push_back(app);
            }
        }
        for (const QString& i : topIcons) {
            MachineStatus::RAM::Proc proc;
            proc.name = i;
            proc.icon = i;
            s.ram.top.push_back(proc);
        }
        MachineStatus::RAM::Proc kernel; // no icon
        kernel.name = "kernel";
        s.ram.top.push_back(kernel);
        return s;
    }

    CloudRig rig;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    std::optional<MachineStatus> snapshot = snap(false);
    QStringList handled;
    std::map<QString, QByteArray> icons;
    QStringList iconAsks;
    std::unique_ptr<CloudSync> sync;
};
