#pragma once
// The machine's hardware description, read once in the background at start-up.

#include "platform/Hardware.h"
#include "record/HardwareDesc.h"

#include <optional>

namespace HardwareInfo {

// Starts the one read off the main thread and returns at once; the description is stored on
// the main thread when the read ends. Later calls do nothing; so does a call while the program
// runs inert.
void load();

// The description; absent until the read has ended, and for good when it told nothing.
std::optional<HardwareDesc> current();

// The description made of a hardware report:
// - name: the product family, else the product name;
// - model: the product name (or, when that already gave the name, the product version), else
//   the board's model;
// - chip: the processor's name; cores: the physical core count;
// - memory: whole gigabytes (2^30 bytes), rounded up, as "16 GB";
// - os: the system's name and version, then the kernel release in parentheses, as
//   "Debian GNU/Linux 12 (6.1.0-18-amd64)".
// Absent when the report tells none of these.
std::optional<HardwareDesc> describe(const platform::Hardware::Report& report);

// Forgets the description and allows another load; for tests.
void reset();

} // namespace HardwareInfo
