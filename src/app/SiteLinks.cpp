/*
 * Builds the site's links on one web host, which webHost() asks DeploymentHost for from the
 * bundle.
 */
#include "app/SiteLinks.h"

#include "app/DeploymentHost.h"

namespace SiteLinks {

QString webHost() {
    return DeploymentHost::fromBundle(QStringLiteral("TolvenorWebHost"),
                                      QStringLiteral("tolvenor.app"));
}

QUrl iPhone() {
    // The /iphone page on that same host.
    return DeploymentHost::httpsURL(webHost(), QStringLiteral("/iphone"));
}

} // namespace SiteLinks
