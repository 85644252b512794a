#pragma once
// Addresses on the product's own web site.

#include <QUrl>

namespace SiteLinks {

// The web page of the iPhone app: https, the product's web host, "/iphone".
QUrl iPhone();

// The address that feedback mail goes to: "support@" and the product's web host.
QString supportAddress();

// The product's web host: the bundle's "TolvenorWebHost" when it is a plain host name, else
// the built-in one.
QString webHost();

} // namespace SiteLinks
