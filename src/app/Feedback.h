#pragma once
// The facts that the feedback e-mail carries about the machine.

#include <optional>
#include <QString>

namespace Feedback {

// `name`, a blank and the running system's version as major.minor.patch ("Debian 12.0.0").
QString system(const QString& name);

// The leading numbers of a version text as major.minor.patch, missing parts as 0
// ("12" -> "12.0.0", "6.1.0-18-amd64" -> "6.1.0"); absent when the text starts with no number.
std::optional<QString> versionTriple(const QString& text);

} // namespace Feedback
