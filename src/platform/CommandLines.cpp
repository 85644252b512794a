/*
 * Hands out the command-line facility through one file-local slot typed with the Linux backend,
 * which install() replaces.
 */
#include "platform/CommandLines.h"

#include "platform/linux/LinuxCommandLines.h"

#include "platform/FacilitySlot.h"

namespace platform {
namespace {
FacilitySlot<CommandLines, LinuxCommandLines> slot;
} // namespace

CommandLines& CommandLines::current() { return slot.get(); }

void CommandLines::install(CommandLines* lines) { slot.install(lines); }

} // namespace platform
