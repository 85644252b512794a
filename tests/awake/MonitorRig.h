#pragma once
// What the battery and thermal monitor tests share: private defaults, fake power holds and
// notifications, a real engine and notifier, and a record of every notification that went
// out.

#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeLocalNotifications.h"
#include "platform/fake/FakePowerControl.h"

#include <memory>
#include <QDateTime>
#include <QString>
#include <vector>

class MonitorRig {
public:
    struct Sent {
        QString title, body, kind;
    };

    MonitorRig();
    ~MonitorRig();
    MonitorRig(const MonitorRig&) = delete;
    MonitorRig& operator=(const MonitorRig&) = delete;

    platform::MemoryDefaults defaults;
    platform::FakePowerControl power;
    platform::FakeLocalNotifications local;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
    std::unique_ptr<AwakeEngine> engine;
    std::unique_ptr<Notifier> notifier;
    std::vector<Sent> sent;

private:
    platform::Defaults* previousDefaults_;
};
