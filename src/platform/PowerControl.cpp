/*
 * Routes PowerControl::current and install through one slot, which serves the Linux backend unless
 * a test installed another.
 */
#include "platform/PowerControl.h"

#include "platform/linux/LinuxPowerControl.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<PowerControl, LinuxPowerControl> slot;
} // namespace

PowerControl& PowerControl::current() { return slot.get(); }

void PowerControl::install(PowerControl* power) { slot.install(power); }

} // namespace platform
