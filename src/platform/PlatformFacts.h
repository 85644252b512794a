#pragma once
// Where this platform keeps the programs and conventions the rules refer to. The rules stay
// the same everywhere; only these facts are Linux's.

namespace PlatformFacts {

inline constexpr const char* ps = "/bin/ps";
inline constexpr const char* git = "/usr/bin/git";
inline constexpr const char* lsof = "/usr/bin/lsof";
// The user's service manager adopts orphaned processes (a subreaper): as a parent it stands for
// no launcher of its own, just as pid 1 does.
inline constexpr const char* subreaper = "systemd";
// The simulator tool does not exist on Linux: calls to it fail to start, and every caller
// treats that as the tool's own failure.
inline constexpr const char* xcrun = "/usr/bin/xcrun";

} // namespace PlatformFacts
