// Live mode: a reading at once, then a reading and a push at every firing until `liveUntil`,
// one timer however often it is asked for, and a fresh start after it ended.

#include "app/LiveMode.h"
#include "machine/LoadMonitor.h"
#include "ModelRig.h"
#include "process/ProcessMonitor.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// Lets every reading on the pool end and its result be applied.
void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

qint64 secondsLeft(const AppModel& model) {
    return QDateTime::currentDateTimeUtc().secsTo(model.liveUntil());
}

} // namespace

TEST(LiveMode, ReadsAtOnceThenReadsAndPushesAtEveryFiringUntilItsEnd) {
    ModelRig rig;
    AppModel& model = *rig.model;
    int pushes = 0;
    model.pushLive = [&] { ++pushes; };
    // The CPU counters: 100 ticks, of which 25 busy, pass between the start and the first
    // firing.
    rig.host.setCpuLoad(platform::CpuTicks{1000, 500, 8000, 0});
    // A measured process reading is announced; one that only lays a baseline is not.
    int measured = 0;
    QObject::connect(&model.process(), &ProcessMonitor::topChanged, [&] { ++measured; });

    ASSERT_TRUE(model.handleCommand("/live"));
    QTimer* timer = model.liveTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_GE(secondsLeft(model), 119);
    EXPECT_LE(secondsLeft(model), 120);
    settle();
    EXPECT_EQ(pushes, 0); // the phone hears nothing before the first firing
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(model.load().cpuPercent(), 0);

    // Asked again later: only the end moves; no second timer, no extra reading.
    model.setLiveUntil(QDateTime::currentDateTimeUtc().addSecs(60));
    model.startLive();
    EXPECT_EQ(model.liveTimer(), timer);
    EXPECT_GE(secondsLeft(model), 119);
    settle();
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(pushes, 0);

    // One firing, now: it pushes, and its readings measure against the ones taken at the start.
    rig.host.setCpuLoad(platform::CpuTicks{1020, 505, 8075, 0});
    int cpuAtPush = -1;
    model.pushLive = [&] {
        ++pushes;
        cpuAtPush = int(model.load().cpuPercent());
    };
    timer->setSingleShot(true);
    timer->start(0);
    ASSERT_TRUE(waitUntil([&] { return pushes == 1; }));
    settle();
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(cpuAtPush, 25); // read before the push
    EXPECT_EQ(model.liveTimer(), timer);

    // Then firing on, faster than in life.
    timer->setSingleShot(false);
    timer->start(50);
    ASSERT_TRUE(waitUntil([&] { return pushes >= 3 && measured >= 3; }, 10000));

    // Once the end has passed, the next firing stops live mode.
    model.setLiveUntil(QDateTime::currentDateTimeUtc().addSecs(-1));
    ASSERT_TRUE(waitUntil([&] { return model.liveTimer() == nullptr; }));
    const int pushed = pushes;
    settle();
    QTimer idle;
    idle.setSingleShot(true);
    idle.start(200);
    waitUntil([&] { return !idle.isActive(); });
    EXPECT_EQ(pushes, pushed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(model.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());

    // A later "/live" starts afresh.
    model.startLive();
    ASSERT_NE(model.liveTimer(), nullptr);
    EXPECT_TRUE(model.liveTimer()->isActive());
}

TEST(LiveMode, WithoutACloudLinkTheReadingsStillRun) {
    ModelRig rig;
    AppModel& model = *rig.model;
    int measured = 0;
    QObject::connect(&model.process(), &ProcessMonitor::topChanged, [&] { ++measured; });
    model.startLive();
    model.liveTimer()->setInterval(50);
    EXPECT_TRUE(waitUntil([&] { return measured >= 2; }, 10000));
}

TEST(LiveMode, GoesWithItsModel) {
    ModelRig rig;
    rig.model->startLive();
    QPointer<QTimer> timer = rig.model->liveTimer();
    rig.model.reset();
    EXPECT_TRUE(timer.isNull());
}
