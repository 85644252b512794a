#pragma once
// Where this platform keeps the programs and conventions the rules refer to. The rules stay
// the same everywhere; only these facts are Linux's.

namespace PlatformFacts {

inline constexpr const char* ps = "/bin/ps";
inline constexpr const char* git = "/usr/bin/git";
inline constexpr const char* lsof = "/usr/bin/lsof";

} // namespace PlatformFacts
