#pragma once
// Hosts that a deployment may set in the bundle information (the web site, the push relay).
// Only a plain host name is taken: a value with a path, a user, a port or anything else that
// would change where the address leads falls back to the built-in host.

#include <QString>
#include <QUrl>

namespace DeploymentHost {

// The bundle's string under `key` when it is a valid host name, else `builtIn`.
QString fromBundle(const QString& key, const QString& builtIn);

// Whether `host` is a plain host name (no scheme, user, port, path or query).
bool isPlainHost(const QString& host);

// "https://" + host + path.
QUrl httpsURL(const QString& host, const QString& path);

} // namespace DeploymentHost
