#include "platform/SleepHolders.h"

#include "platform/linux/LinuxSleepHolders.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<SleepHolders*> installedHolders{nullptr};
} // namespace

SleepHolders& SleepHolders::current() {
    if (SleepHolders* h = installedHolders.load(std::memory_order_acquire)) return *h;
    static LinuxSleepHolders real;
    return real;
}

void SleepHolders::install(SleepHolders* holders) {
    installedHolders.store(holders);
}

} // namespace platform
