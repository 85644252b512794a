#include "platform/Appearance.h"

#include "platform/linux/LinuxAppearance.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<Appearance*> installedAppearance{nullptr};
} // namespace

Appearance& Appearance::current() {
    if (Appearance* a = installedAppearance.load(std::memory_order_acquire)) return *a;
    static LinuxAppearance real;
    return real;
}

void Appearance::install(Appearance* appearance) {
    installedAppearance.store(appearance);
}

} // namespace platform
