#include "platform/ActivationPolicy.h"

#include "platform/linux/LinuxActivationPolicy.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<ActivationPolicy*> installedPolicy{nullptr};
} // namespace

ActivationPolicy& ActivationPolicy::current() {
    if (ActivationPolicy* p = installedPolicy.load(std::memory_order_acquire)) return *p;
    static LinuxActivationPolicy real;
    return real;
}

void ActivationPolicy::install(ActivationPolicy* policy) {
    installedPolicy.store(policy);
}

} // namespace platform
