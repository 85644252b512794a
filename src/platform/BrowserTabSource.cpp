/*
 * Gives the program its browser-tab source through one file-local slot typed with the Linux
 * backend; current() reads that slot and install() replaces what it holds.
 */
#include "platform/BrowserTabSource.h"

#include "platform/linux/LinuxBrowserTabSource.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<BrowserTabSource, LinuxBrowserTabSource> slot;
} // namespace

BrowserTabSource& BrowserTabSource::current() { return slot.get(); }

void BrowserTabSource::install(BrowserTabSource* source) { slot.install(source); }

} // namespace platform
