/*
 * Holds the program's appearance facility in one slot: current returns the Linux backend unless
 * install substituted another.
 */
#include "platform/Appearance.h"

#include "platform/linux/LinuxAppearance.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<Appearance, LinuxAppearance> slot;
} // namespace

Appearance& Appearance::current() { return slot.get(); }

void Appearance::install(Appearance* appearance) { slot.install(appearance); }

} // namespace platform
