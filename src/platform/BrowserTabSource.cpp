#include "platform/BrowserTabSource.h"

#include "platform/linux/LinuxBrowserTabSource.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<BrowserTabSource*> installedSource{nullptr};
} // namespace

BrowserTabSource& BrowserTabSource::current() {
    if (BrowserTabSource* s = installedSource.load(std::memory_order_acquire)) return *s;
    static LinuxBrowserTabSource real;
    return real;
}

void BrowserTabSource::install(BrowserTabSource* source) {
    installedSource.store(source);
}

} // namespace platform
