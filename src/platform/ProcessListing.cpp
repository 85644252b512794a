#include "platform/ProcessListing.h"

#include "platform/linux/LinuxProcessListing.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<ProcessListing*> installedListing{nullptr};
} // namespace

ProcessListing& ProcessListing::current() {
    if (ProcessListing* l = installedListing.load(std::memory_order_acquire)) return *l;
    static LinuxProcessListing real;
    return real;
}

void ProcessListing::install(ProcessListing* listing) {
    installedListing.store(listing);
}

} // namespace platform
