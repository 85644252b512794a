/*
 * Hands out the one Workspace the program uses, the Linux backend unless a test installed another.
 */
#include "platform/Workspace.h"

#include "platform/linux/LinuxWorkspace.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<Workspace, LinuxWorkspace> slot;
} // namespace

Workspace& Workspace::current() { return slot.get(); }

void Workspace::install(Workspace* workspace) { slot.install(workspace); }

} // namespace platform
