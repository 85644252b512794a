/*
 * Builds a group heading from its first server's project, checkout and branch, joined with " · ".
 * Without a project, it shows that server's folder.
 */
#include "workspace/CheckoutGroup.h"

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString CheckoutGroup::title() const {
    if (!project) return servers.empty() ? QString() : servers.front().dir;
    if (checkout == u"main") {
        // A main checkout on "main" or "master" leaves the branch out.
        if (!branch || *branch == u"main" || *branch == u"master")
            return *project + kSeparator + QStringLiteral("main checkout");
        return *project + kSeparator + *branch + kSeparator + QStringLiteral("main checkout");
    }
    if (branch) return *project + kSeparator + *branch;
    if (checkout) return *project + kSeparator + *checkout;
    return *project + kSeparator;
}
