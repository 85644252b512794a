/*
 * Builds each settings-pane link as the scheme, a colon and a pane identifier with an optional
 * query, parsed in strict mode.
 */
#include "app/SettingsPane.h"

namespace SettingsPane {
namespace {
QUrl pane(const QString& identifierAndQuery) {
    return QUrl(QString::fromLatin1(scheme) + u':' + identifierAndQuery, QUrl::StrictMode);
}
} // namespace

QUrl notifications(const std::optional<QString>& bundleID) {
    QString text = QStringLiteral("com.apple.Notifications-Settings.extension");
    if (bundleID)
        text += QStringLiteral("?id=") + QString::fromLatin1(QUrl::toPercentEncoding(*bundleID));
    return pane(text);
}

QUrl appleAccount() {
    return pane(QStringLiteral("com.apple.systempreferences.AppleIDSettings"));
}

QUrl iCloud() {
    return pane(QStringLiteral("com.apple.systempreferences.AppleIDSettings?iCloud"));
}

QUrl loginItems() {
    return pane(QStringLiteral("com.apple.LoginItems-Settings.extension"));
}

} // namespace SettingsPane
