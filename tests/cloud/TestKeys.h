#pragma once
// Private keys made fresh for a test, in PEM form, and a check of an ES256 JSON Web Token
// against such a key.

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace TestKeys {

// A new private key as PKCS#8 PEM text: curve "P-256", "P-384", or "RSA" (2048 bits).
QByteArray make(const char* kind);

// A P-256 key as SEC1 ("EC PRIVATE KEY") PEM text.
QByteArray makeSec1P256();

// The parts of a token whose signature verifies with `pem`'s public key; none when it does
// not verify or the token is malformed.
struct JWT {
    QByteArray headerText, claimsText;
    QJsonObject header, claims;
};
std::optional<JWT> verify(const QString& token, const QByteArray& pem);

} // namespace TestKeys
