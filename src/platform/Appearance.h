#pragma once
// The person's light or dark preference for the desktop.

#include <optional>

namespace platform {

class Appearance {
public:
    virtual ~Appearance() = default;

    // True for a stated dark preference, false for a stated light one; absent when the
    // desktop states none (or cannot be asked).
    virtual std::optional<bool> prefersDark() = 0;

    static Appearance& current();
    static void install(Appearance* appearance); // nullptr restores the real one; not owned
};

} // namespace platform
