/*
 * Keeps the process-wide SleepHolders in a FacilitySlot whose default is the Linux backend;
 * install swaps it out.
 */
#include "platform/SleepHolders.h"

#include "platform/linux/LinuxSleepHolders.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<SleepHolders, LinuxSleepHolders> slot;
} // namespace

SleepHolders& SleepHolders::current() { return slot.get(); }

void SleepHolders::install(SleepHolders* holders) { slot.install(holders); }

} // namespace platform
