/*
 * Builds a job's display names from its working folder: a project label, and a path shortened
 * under the home folder.
 */
#include "jobs/JobTitles.h"

#include "platform/Paths.h"
#include "workspace/Checkout.h"

namespace JobTitles {

QString project(const QString& folder) {
    if (const auto checkout = Checkout::at(folder)) return checkout->label();
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    return last.isEmpty() ? QStringLiteral("a session") : last;
}

QString homeRelative(const QString& folder) {
    const QString home = Paths::home();
    if (home.isEmpty()) return folder;
    if (folder == home) return QStringLiteral("~");
    // The "/" test keeps a sibling such as "/Users/xy" from counting as inside "/Users/x".
    if (folder.startsWith(home) && folder.size() > home.size() && folder[home.size()] == u'/')
        return u'~' + folder.mid(home.size());
    return folder;
}

} // namespace JobTitles
