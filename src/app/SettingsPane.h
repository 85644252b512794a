#pragma once
// Deep links into the system's settings that the setup fixes open. They are kept exactly as
// the home platform names its panes; this platform has no settings app that answers them, so
// opening one fails like any failed open.

#include <optional>
#include <QString>
#include <QUrl>

namespace SettingsPane {

// The notifications pane, on this app's entry when a bundle identifier is given.
QUrl notifications(const std::optional<QString>& bundleID);
QUrl appleAccount();
QUrl iCloud();
QUrl loginItems();

// The scheme of every pane link.
inline constexpr const char* scheme = "x-apple.systempreferences";

} // namespace SettingsPane
