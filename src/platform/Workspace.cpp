#include "platform/Workspace.h"

#include "platform/linux/LinuxWorkspace.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<Workspace*> installedWorkspace{nullptr};
} // namespace

Workspace& Workspace::current() {
    if (Workspace* w = installedWorkspace.load(std::memory_order_acquire)) return *w;
    static LinuxWorkspace real;
    return real;
}

void Workspace::install(Workspace* workspace) {
    installedWorkspace.store(workspace);
}

} // namespace platform
