#include "platform/LocalNotifications.h"

#include "platform/linux/LinuxLocalNotifications.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<LocalNotifications*> installedNotifications{nullptr};
} // namespace

LocalNotifications& LocalNotifications::current() {
    if (LocalNotifications* n = installedNotifications.load(std::memory_order_acquire)) return *n;
    static LinuxLocalNotifications real;
    return real;
}

void LocalNotifications::install(LocalNotifications* notifications) {
    installedNotifications.store(notifications);
}

} // namespace platform
