#pragma once
// Whether an Expo project runs as a development build and, if so, the URL scheme that opens it
// on the phone ("exp+" and the project's slug), read from the project's own files each time.

#include <optional>
#include <QString>

namespace ExpoProject {

// The slug written as a literal in a JavaScript or TypeScript app configuration; a computed
// slug is not read.
std::optional<QString> slug(const QString& configText);

// The development-build scheme of the project that the working folder `cwd` belongs to (the
// folder itself, its parent or its grandparent); absent for Expo Go projects and non-Expo folders.
std::optional<QString> devClientScheme(const QString& cwd);

// Prints one "PASS ExpoProject: ..." or "FAIL ExpoProject: ..." line per case.
bool selfTest();

} // namespace ExpoProject
