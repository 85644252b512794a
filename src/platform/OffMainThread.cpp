#include "platform/OffMainThread.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <vector>

namespace OffMainThread {
namespace {

std::atomic<bool> ending{false};

struct OwnPools {
    std::mutex mutex;
    std::vector<QThreadPool*> pools;
};

// Never destroyed: work still running when the process ends may look up its pool.
OwnPools& ownPools() {
    static auto* pools = new OwnPools;
    return *pools;
}

// Every pool `finish` waits for, the shared one first. Work on one pool may queue work on
// another, so the caller asks again until one pass finds them all idle.
std::vector<QThreadPool*> everyPool() {
    std::vector<QThreadPool*> out;
    if (QThreadPool* shared = QThreadPool::globalInstance()) out.push_back(shared);
    OwnPools& own = ownPools();
    std::lock_guard lock(own.mutex);
    out.insert(out.end(), own.pools.begin(), own.pools.end());
    return out;
}

int remainingMs(const QDeadlineTimer& deadline) {
    if (deadline.isForever()) return -1;
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

} // namespace

QThreadPool& ownPool(int maxThreads) {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(maxThreads);
    // An idle thread ends after a while rather than being kept for the whole run.
    pool->setExpiryTimeout(30'000);
    OwnPools& own = ownPools();
    std::lock_guard lock(own.mutex);
    own.pools.push_back(pool);
    return *pool;
}

bool finishing() {
    return ending.load(std::memory_order_acquire);
}

bool finish(QDeadlineTimer deadline) {
    ending.store(true, std::memory_order_release);
    for (;;) {
        bool waited = false;
        for (QThreadPool* pool : everyPool()) {
            if (pool->activeThreadCount() == 0) continue;
            waited = true;
            if (!pool->waitForDone(remainingMs(deadline))) return false;
        }
        if (!waited) return true;
    }
}

} // namespace OffMainThread
