/*
 * Derives the support address and the iPhone page from one web host, which is read from the bundle
 * with a built-in fallback.
 */
#include "platform/SiteLinks.h"

#include "platform/DeploymentHost.h"

namespace SiteLinks {

QString webHost() {
    return DeploymentHost::fromBundle(QStringLiteral("TolvenorWebHost"),
                                      QStringLiteral("tolvenor.app"));
}

QString supportAddress() {
    return QStringLiteral("support@") + webHost();
}

QUrl iPhone() {
    return DeploymentHost::httpsURL(webHost(), QStringLiteral("/iphone"));
}

} // namespace SiteLinks
