#pragma once
// The analytics rules checked on fixtures: an in-memory store, a recording transport and a
// clock moved by hand. Nothing touches the user's defaults or the network.

class AnalyticsSelfTest {
public:
    // Prints one "PASS analytics: ..." or "FAIL analytics: ..." line per case (39 cases); true
    // when all passed.
    static bool run();
};
