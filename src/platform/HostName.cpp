/*
 * Keeps the machine-name facility in a slot: the Linux backend unless a test installed another
 * one.
 */
#include "platform/HostName.h"

#include "platform/linux/LinuxHostName.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<HostName, LinuxHostName> slot;
} // namespace

HostName& HostName::current() { return slot.get(); }

void HostName::install(HostName* name) { slot.install(name); }

} // namespace platform
