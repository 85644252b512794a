/*
 * Hands on the process table's current pass, or null when it is absent or lists no processes.
 */
#include "platform/linux/LinuxProcessListing.h"

#include "platform/ProcessTable.h"

namespace platform {

std::shared_ptr<const ProcessPass> LinuxProcessListing::pass() {
    auto pass = ProcessTable::current().pass();
    if (!pass || pass->processes.empty()) return nullptr;
    return pass;
}

} // namespace platform
