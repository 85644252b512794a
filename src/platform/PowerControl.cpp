#include "platform/PowerControl.h"

#include "platform/linux/LinuxPowerControl.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<PowerControl*> installedPower{nullptr};
} // namespace

PowerControl& PowerControl::current() {
    if (PowerControl* p = installedPower.load(std::memory_order_acquire)) return *p;
    static LinuxPowerControl real;
    return real;
}

void PowerControl::install(PowerControl* power) {
    installedPower.store(power);
}

} // namespace platform
