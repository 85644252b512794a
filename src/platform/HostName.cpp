#include "platform/HostName.h"

#include "platform/linux/LinuxHostName.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<HostName*> installedHostName{nullptr};
} // namespace

HostName& HostName::current() {
    if (HostName* name = installedHostName.load(std::memory_order_acquire)) return *name;
    static LinuxHostName real;
    return real;
}

void HostName::install(HostName* name) {
    installedHostName.store(name);
}

} // namespace platform
