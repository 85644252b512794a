#pragma once
// The push service's provider token: an ES256-signed JSON Web Token made from a P-256 private
// key in PEM form (the ".p8" key file), the key's id and the developer team's id.

#include <optional>
#include <QByteArray>
#include <QString>

namespace ProviderToken {

// The token for `iat` (seconds since 1970), or nothing when `pem` is not a P-256 private key
// in PEM form or signing fails. The ids are written as JSON strings (escaped), so an id can
// never change the shape of the header or the claims. An encrypted key is refused without
// asking for a password.
std::optional<QString> make(const QByteArray& pem, const QString& keyID, const QString& teamID,
                            qint64 iat);

// The JSON text of the token's header and claims, before encoding.
QByteArray headerText(const QString& keyID);
QByteArray claimsText(const QString& teamID, qint64 iat);

} // namespace ProviderToken
