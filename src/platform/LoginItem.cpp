/*
 * Keeps the login-item facility in a slot: the Linux backend unless a test installed another one.
 */
#include "platform/LoginItem.h"

#include "platform/linux/LinuxLoginItem.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<LoginItem, LinuxLoginItem> slot;
} // namespace

LoginItem& LoginItem::current() { return slot.get(); }

void LoginItem::install(LoginItem* item) { slot.install(item); }

} // namespace platform
