#pragma once
// The link to the user's private cloud database and, through it, to the phone.

#include <QString>

namespace platform {
class Defaults;
}

class CloudSync {
public:
    // This machine's identifier in the phone's view of the user's machines, worked out once per
    // process on first use from the standard user defaults (see `machineID(Defaults&)`).
    static QString machineID();

    // The rule behind `machineID()`, uncached: the string stored under "machineID" when there
    // is one, used unchanged; otherwise 8 lower-case hexadecimal digits from a new random
    // UUID, which are stored under "machineID".
    static QString machineID(platform::Defaults& defaults);
};
