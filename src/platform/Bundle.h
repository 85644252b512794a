#pragma once
// The program's bundle information: fixed at configure time, overridable key by key by a
// Bundle.json beside the executable.

#include <QString>
#include <QVariant>
#include <optional>

namespace Bundle {

// Keys as the information property list names them: "CFBundleName", "CFBundleDisplayName",
// "CFBundleShortVersionString", "CFBundleVersion", "CFBundleIdentifier",
// "TolvenorAnalyticsKey", "TolvenorAnalyticsHost", "TolvenorAnalyticsDetails",
// "TolvenorBeta", "SUFeedURL".
// Deployment hosts (absent: the built-in ones): "TolvenorWebHost", "TolvenorRelayHost".
std::optional<QVariant> value(const QString& key);

QString name();
QString displayName();
QString version();
QString build();
QString identifier();

// Tests: replace the whole dictionary (an empty optional restores the built-in one).
void setOverridesForTesting(std::optional<QVariantMap> all);

} // namespace Bundle
