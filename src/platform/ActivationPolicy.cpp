/*
 * Holds the process-wide activation policy: current returns the Linux backend unless install has
 * put a test's policy in its place.
 */
#include "platform/ActivationPolicy.h"

#include "platform/linux/LinuxActivationPolicy.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<ActivationPolicy, LinuxActivationPolicy> slot;
} // namespace

ActivationPolicy& ActivationPolicy::current() { return slot.get(); }

void ActivationPolicy::install(ActivationPolicy* policy) { slot.install(policy); }

} // namespace platform
