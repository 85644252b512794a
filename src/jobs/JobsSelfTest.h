#pragma once
// The jobs subsystem's rules checked on fixed fixtures without touching the real system: the
// agents' hook events, the registry's hiding and stripping, the usage fact, the ping policy,
// the sleep-assertion detector over a fake system, the agent facts detector and the media
// encoder's log; then the hook installer's cases in a throw-away home.

namespace JobsSelfTest {

// Prints one "PASS jobs: ..." or "FAIL jobs: ..." line per check; true when all passed.
bool run();

} // namespace JobsSelfTest
