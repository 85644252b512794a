#pragma once
// This machine's identifier in the phone's view of the user's machines: the phone's records,
// the jobs and the status snapshot all name the machine by it.

#include <QString>

namespace platform {
class Defaults;
}

namespace MachineIdentity {

// Worked out once per process on first use from the standard user defaults (see
// `machineID(Defaults&)`).
QString machineID();
// The rule behind `machineID()`, uncached: the string stored under "machineID" when there is
// one, used unchanged; otherwise 8 lower-case hexadecimal digits from a new random UUID, which
// are stored under "machineID".
QString machineID(platform::Defaults& defaults);

} // namespace MachineIdentity
