#pragma once
// Browsers by where their executable lives: the ones people install and the ones a test tool
// downloads for itself.

#include <optional>
#include <QString>

namespace Browsers {

// The display name of the browser whose executable lives at `path` ("Chrome", "Chromium",
// "Chrome headless shell", ...); absent when it is no browser.
std::optional<QString> name(const QString& path);

} // namespace Browsers
