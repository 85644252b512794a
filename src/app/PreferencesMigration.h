#pragma once
// The app once ran under an older identifier, so a person's earlier settings may live in the
// defaults domain of that name. They are copied once into the app's own defaults, never over
// a setting already made in the current app.

#include <optional>
#include <QString>
#include <QVariantMap>

namespace platform {
class Defaults;
}

namespace PreferencesMigration {

inline constexpr const char* oldDomain = "dev.pexil.mundle";
inline constexpr const char* markerKey = "migratedFromPexilMundle";

// Copies the old domain into `defaults` unless the app has no bundle identifier or runs
// under the old identifier itself.
void runIfNeeded(platform::Defaults& defaults);

// The copy: nothing once `defaults` holds the marker; otherwise sets the marker first (also
// when there is nothing to copy), then stores every key of `old` that `defaults` lacks, with
// its value as it is. How many keys were copied.
int migrate(platform::Defaults& defaults, const std::optional<QVariantMap>& old);

// A defaults domain as stored on disk; none when the domain does not exist.
std::optional<QVariantMap> persistentDomain(const QString& domain);

// The copy rules on a scratch domain of the defaults store (removed afterwards), one
// "prefs migration: " line per case; true when all passed.
bool selfTest();

} // namespace PreferencesMigration
