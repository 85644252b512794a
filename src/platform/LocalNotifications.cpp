/*
 * Routes every notification call to an installed double, or else to the Linux backend, which is
 * created on first use and kept for the process.
 */
#include "platform/LocalNotifications.h"

#include "platform/linux/LinuxLocalNotifications.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<LocalNotifications, LinuxLocalNotifications> slot;
} // namespace

LocalNotifications& LocalNotifications::current() { return slot.get(); }

void LocalNotifications::install(LocalNotifications* notifications) { slot.install(notifications); }

} // namespace platform
