/*
 * Removes a trailing generated hex suffix from a worktree folder name, leaving only the part a
 * person chose.
 */
#include "workspace/WorktreeName.h"

#include <QRegularExpression>

namespace WorktreeName {

std::optional<QString> meaningful(const QString& name) {
    // The lookahead requires a digit: "fix-login-a1b2c3" becomes "fix-login", while "add-facade"
    // stays as it is.
    static const QRegularExpression suffix(QStringLiteral("-(?=[0-9a-f]*[0-9])[0-9a-f]{6,}$"));
    QString rest = name;
    rest.remove(suffix);
    if (rest.isEmpty() || rest == u"agent") return std::nullopt;
    return rest;
}

} // namespace WorktreeName
