// The one way work leaves the main thread: where the work runs, where its result lands, what
// becomes of a result whose receiver is gone, and what the end of the program does to work
// still off the main thread.

#include "platform/OffMainThread.h"

#include "platform/fake/FakeHostName.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <QSemaphore>
#include <thread>
#include <vector>

TEST(OffMainThread, WorkRunsOnThePoolAndItsResultLandsOnTheMainThread) {
    QObject receiver;
    QThread* workedOn = nullptr;
    QThread* appliedOn = nullptr;
    QObject* appliedTo = nullptr;
    std::optional<int> got;
    OffMainThread::run(
        &receiver, OffMainThread::utility,
        [&workedOn] {
            workedOn = QThread::currentThread();
            return 42;
        },
        [&](QObject* to, int value) {
            appliedOn = QThread::currentThread();
            appliedTo = to;
            got = value;
        });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 42);
    EXPECT_NE(workedOn, QThread::currentThread());
    EXPECT_EQ(appliedOn, QThread::currentThread());
    EXPECT_EQ(appliedTo, &receiver);

    // Work that returns nothing is followed by the receiver alone.
    bool followed = false;
    OffMainThread::run(
        &receiver, OffMainThread::background, [] {},
        [&](QObject* to) { followed = to == &receiver; });
    EXPECT_TRUE(waitUntil([&] { return followed; }));
}

TEST(OffMainThread, AResultWhoseReceiverIsGoneIsHandedBackInstead) {
    // A result that owns something: it must reach `unclaimed`, not vanish.
    auto receiver = std::make_unique<QObject>();
    bool applied = false;
    std::unique_ptr<int> returned;
    OffMainThread::run(
        receiver.get(), OffMainThread::userInitiated, [] { return std::make_unique<int>(7); },
        [&](QObject*, std::unique_ptr<int>) { applied = true; },
        [&](std::unique_ptr<int> held) { returned = std::move(held); });
    // Gone before the main thread gets to the result.
    receiver.reset();
    ASSERT_TRUE(waitUntil([&] { return returned != nullptr; }));
    EXPECT_EQ(*returned, 7);
    EXPECT_FALSE(applied);

    // The same for work that returns nothing.
    receiver = std::make_unique<QObject>();
    bool told = false;
    OffMainThread::run(
        receiver.get(), OffMainThread::utility, [] {}, [&](QObject*) { applied = true; },
        [&] { told = true; });
    receiver.reset();
    EXPECT_TRUE(waitUntil([&] { return told; }));
    EXPECT_FALSE(applied);
}

TEST(OffMainThread, APoolOfOneThreadAppliesResultsInTheOrderAsked) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QObject receiver;
    QSemaphore gate;
    std::vector<int> order;
    OffMainThread::run(
        &receiver, pool, OffMainThread::utility,
        [&gate] {
            gate.acquire();
            return 1;
        },
        [&](QObject*, int n) { order.push_back(n); });
    // The first work holds the caller's pool, not the shared one.
    ASSERT_TRUE(waitUntil([&] { return pool.activeThreadCount() == 1; }));
    OffMainThread::run(
        &receiver, pool, OffMainThread::utility, [] { return 2; },
        [&](QObject*, int n) { order.push_back(n); });
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(OffMainThread, NewestWinsOverASlowEarlierReading) {
    OffMainThread::Latest latest;
    const uint64_t first = latest.begin();
    const uint64_t second = latest.begin();
    EXPECT_TRUE(latest.wins(second));
    EXPECT_FALSE(latest.wins(first)); // came back late: dropped
    EXPECT_TRUE(latest.wins(latest.begin()));
}

namespace {

// The end of a program with work under way on the shared pool and on a pool of its own, each
// calling a facility only once the end has begun, more work queued behind, and one piece stuck
// until the first wait has given up. Says on one line what became of it all, then ends the
// process: the end cannot be undone.
[[noreturn]] void endWithWorkUnderWay() {
    QObject receiver;
    auto name = std::make_unique<platform::FakeHostName>();
    name->name = QStringLiteral("host");
    platform::HostName::install(name.get());
    QThreadPool& own = OffMainThread::ownPool(1);
    QThreadPool& stuckPool = OffMainThread::ownPool(1);
    std::atomic<int> started{0}, lateStarts{0}, handedBack{0};
    QSemaphore stuck;

    // Slower than the rest: an end that did not wait for it has torn the facility down by then.
    auto callsOnceTheEndBegan = [&](unsigned long ms) {
        return [&, ms] {
            ++started;
            while (!OffMainThread::finishing())
                QThread::msleep(1);
            QThread::msleep(ms);
            return platform::HostName::current().localizedName().value_or(QString());
        };
    };
    auto handBack = [&](QObject*, const QString&) { ++handedBack; };
    auto unclaimed = [&](const QString&) { ++handedBack; };
    OffMainThread::run(&receiver, OffMainThread::utility, callsOnceTheEndBegan(20), handBack,
                       unclaimed);
    OffMainThread::run(&receiver, own, OffMainThread::utility, callsOnceTheEndBegan(100), handBack,
                       unclaimed);
    OffMainThread::run(
        &receiver, own, OffMainThread::utility,
        [&] {
            ++lateStarts;
            return QString();
        },
        handBack, unclaimed);
    OffMainThread::run(
        &receiver, stuckPool, OffMainThread::utility,
        [&] {
            ++started;
            stuck.acquire();
            return QString();
        },
        handBack, unclaimed);
    if (!waitUntil([&] { return started == 3; }, 30000)) std::_Exit(2);

    const bool first = OffMainThread::finish(QDeadlineTimer(200));
    stuck.release();
    const bool second = OffMainThread::finish();
    const int calls = name->reads;
    platform::HostName::install(nullptr);
    name.reset();
    QCoreApplication::processEvents();
    std::fprintf(stderr,
                 "first wait %d, second %d; facility calls %d; late starts %d; handed back %d\n",
                 int(first), int(second), calls, lateStarts.load(), handedBack.load());
    std::_Exit(0);
}

} // namespace

TEST(OffMainThreadDeathTest, TheEndWaitsForWorkUnderWayDropsTheRestAndHandsNothingBack) {
    // The pools of the parent process run threads: the end is tried in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWithWorkUnderWay(), ::testing::ExitedWithCode(0),
                "first wait 0, second 1; facility calls 2; late starts 0; handed back 0");
}

namespace {

// The end of a program whose pool is busy while more work waits behind: work that must happen
// (asked for before the end), plain work, and work that must happen but was asked for once the
// end had begun. Says on one line which of them started, then ends the process.
[[noreturn]] void endWithWorkWaiting() {
    QObject receiver;
    QThreadPool& pool = OffMainThread::ownPool(1);
    std::atomic<int> busy{0}, mustStarted{0}, plainStarted{0}, lateStarted{0}, handedBack{0};
    QSemaphore gate;
    OffMainThread::run(
        &receiver, pool, OffMainThread::userInitiated,
        [&] {
            ++busy;
            gate.acquire();
        },
        [&](QObject*) { ++handedBack; });
    if (!waitUntil([&] { return busy == 1; }, 30000)) std::_Exit(2);
    OffMainThread::run(
        &receiver, pool, OffMainThread::userInitiated, [&] { ++mustStarted; },
        [&](QObject*) { ++handedBack; }, [] {}, OffMainThread::AtEnd::start);
    OffMainThread::run(
        &receiver, pool, OffMainThread::userInitiated, [&] { ++plainStarted; },
        [&](QObject*) { ++handedBack; });
    // Once the end has begun: asked for then, it starts nothing, whatever it says.
    std::thread late([&] {
        while (!OffMainThread::finishing())
            QThread::msleep(1);
        OffMainThread::run(
            &receiver, pool, OffMainThread::userInitiated, [&] { ++lateStarted; },
            [&](QObject*) { ++handedBack; }, [] {}, OffMainThread::AtEnd::start);
        gate.release();
    });
    const bool idle = OffMainThread::finish(QDeadlineTimer(30000));
    late.join();
    QCoreApplication::processEvents();
    std::fprintf(stderr, "idle %d; must %d, plain %d, late %d; handed back %d\n", int(idle),
                 mustStarted.load(), plainStarted.load(), lateStarted.load(), handedBack.load());
    std::_Exit(0);
}

} // namespace

TEST(OffMainThreadDeathTest, WorkThatMustHappenStillStartsAtTheEndAndNothingElseDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWithWorkWaiting(), ::testing::ExitedWithCode(0),
                "idle 1; must 1, plain 0, late 0; handed back 0");
}
