#include "platform/DeploymentHost.h"

#include "platform/Bundle.h"

namespace DeploymentHost {

bool isPlainHost(const QString& host) {
    if (host.isEmpty()) return false;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    // setHost accepts some forms it then rewrites (an IPv6 literal, upper case): only a name
    // that survives unchanged, apart from case, is plain.
    return url.isValid() && !url.host().isEmpty() &&
           url.host().compare(host, Qt::CaseInsensitive) == 0;
}

QString fromBundle(const QString& key, const QString& builtIn) {
    const auto value = Bundle::value(key);
    if (!value || value->typeId() != QMetaType::QString) return builtIn;
    const QString host = value->toString().trimmed();
    return isPlainHost(host) ? host : builtIn;
}

QUrl httpsURL(const QString& host, const QString& path) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    return url;
}

} // namespace DeploymentHost
