// The one way work leaves the main thread: where the work runs, where its result lands, and
// what becomes of a result whose receiver is gone.

#include "platform/OffMainThread.h"

#include "support/WaitUntil.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <QSemaphore>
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
