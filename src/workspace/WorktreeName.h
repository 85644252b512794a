#pragma once
// Display names of worktree folders: tools name worktrees with a generated hex suffix
// ("fix-login-a1b2c3") that means nothing to a person.

#include <optional>
#include <QString>

namespace WorktreeName {

// The name without its generated suffix (a hyphen and six or more lower-case hex characters,
// at least one a digit, at the end); absent when nothing but "agent" or nothing at all is left.
std::optional<QString> meaningful(const QString& name);

} // namespace WorktreeName
