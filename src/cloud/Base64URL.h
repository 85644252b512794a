#pragma once
// Unpadded base64url: standard base64 with "+" as "-", "/" as "_" and no "=", the form of the
// relay key and of the push service's signed tokens.

#include <QByteArray>

namespace Base64URL {

inline QByteArray encode(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace Base64URL
