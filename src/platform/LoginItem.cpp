#include "platform/LoginItem.h"

#include "platform/linux/LinuxLoginItem.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<LoginItem*> installedLoginItem{nullptr};
} // namespace

LoginItem& LoginItem::current() {
    if (LoginItem* item = installedLoginItem.load(std::memory_order_acquire)) return *item;
    static LinuxLoginItem real;
    return real;
}

void LoginItem::install(LoginItem* item) {
    installedLoginItem.store(item);
}

} // namespace platform
