/*
 * Keeps the listening-socket facility in a slot: the Linux backend by default, or a double a test
 * installed until it passes nullptr.
 */
#include "platform/ListeningSockets.h"

#include "platform/linux/LinuxListeningSockets.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<ListeningSockets, LinuxListeningSockets> slot;
} // namespace

ListeningSockets& ListeningSockets::current() { return slot.get(); }

void ListeningSockets::install(ListeningSockets* sockets) { slot.install(sockets); }

} // namespace platform
