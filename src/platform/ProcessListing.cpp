/*
 * Routes ProcessListing::current and install through one slot, which serves the Linux backend
 * unless a test installed a replacement.
 */
#include "platform/ProcessListing.h"

#include "platform/linux/LinuxProcessListing.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<ProcessListing, LinuxProcessListing> slot;
} // namespace

ProcessListing& ProcessListing::current() { return slot.get(); }

void ProcessListing::install(ProcessListing* listing) { slot.install(listing); }

} // namespace platform
