/*
 * Builds the push service's provider token. p256Key reads a PEM private key and keeps it only if
 * it is an EC key on the P-256 curve. headerText and claimsText write the JSON parts, and make
 * joins their Base64URL forms with a dot. sign then turns OpenSSL's DER-encoded ECDSA signature
 * into the raw 64-byte r ‖ s that the token carries. Every OpenSSL object is held in an Owned
 * pointer, so each early return frees what was made so far.
 */
#include "cloud/ProviderToken.h"

#include "cloud/Base64URL.h"

#include <cstring>
#include <memory>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <QJsonArray>
#include <QJsonDocument>

namespace ProviderToken {
namespace {

// A JSON string literal, quotes included.
QByteArray jsonString(const QString& text) {
    // The text goes through a one-element JSON array so that Qt does the escaping. Cutting the
    // brackets leaves the quoted string: the text a"b gives ["a\"b"], which becomes "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Refuses every password prompt: a key that needs one is not a key this program can use, and
// OpenSSL's default would ask on the terminal.
int noPassword(char*, int, int, void*) {
    return -1;
}

// One deleter serves every OpenSSL type used here; overload resolution picks the matching free
// function.
struct Free {
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

Owned<EVP_PKEY> p256Key(const QByteArray& pem) {
    Owned<BIO> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr));
    // A key of any other type, such as RSA or Ed25519, is refused here, before its curve is asked
    // for.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) return nullptr;
    char group[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_group_name(key.get(), group, sizeof group, &length) != 1) return nullptr;
    // Either name for the curve is accepted, since OpenSSL may report the group under either one.
    if (std::strcmp(group, "prime256v1") != 0 && std::strcmp(group, "P-256") != 0) return nullptr;
    return key;
}

// ECDSA with SHA-256 over `input`, as the raw 64 bytes r ‖ s.
std::optional<QByteArray> sign(EVP_PKEY* key, const QByteArray& input) {
    Owned<EVP_MD_CTX> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(input.constData());
    size_t length = 0;
    // With a null output buffer, this first call only sets length to the largest size a DER
    // signature can take.
    if (EVP_DigestSign(context.get(), nullptr, &length, data, input.size()) != 1)
        return std::nullopt;
    QByteArray der(static_cast<qsizetype>(length), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    // The second call writes the signature and shrinks length to its real size, which is what
    // d2i_ECDSA_SIG then parses.
    if (EVP_DigestSign(context.get(), out, &length, data, input.size()) != 1) return std::nullopt;
    const unsigned char* cursor = out;
    Owned<ECDSA_SIG> signature(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)));
    if (!signature) return std::nullopt;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(signature.get(), &r, &s);
    QByteArray raw(64, '\0');
    auto* rawBytes = reinterpret_cast<unsigned char*>(raw.data());
    // BN_bn2binpad left-pads with zeros, so a short r or s still fills exactly 32 bytes. A number
    // too large for 32 bytes returns -1 and fails the token.
    if (BN_bn2binpad(r, rawBytes, 32) != 32 || BN_bn2binpad(s, rawBytes + 32, 32) != 32)
        return std::nullopt;
    return raw;
}

} // namespace

QByteArray headerText(const QString& keyID) {
    return QByteArrayLiteral("{\"alg\":\"ES256\",\"kid\":") + jsonString(keyID) + '}';
}

QByteArray claimsText(const QString& teamID, qint64 iat) {
    return QByteArrayLiteral("{\"iss\":") + jsonString(teamID) +
           ",\"iat\":" + QByteArray::number(iat) + '}';
}

std::optional<QString> make(const QByteArray& pem, const QString& keyID, const QString& teamID,
                            qint64 iat) {
    Owned<EVP_PKEY> key = p256Key(pem);
    std::optional<QByteArray> signature;
    QByteArray input;
    if (key) {
        // The signing input is base64url(header) "." base64url(claims); the signature is appended
        // to that same text as a third part.
        input =
            Base64URL::encode(headerText(keyID)) + '.' + Base64URL::encode(claimsText(teamID, iat));
        signature = sign(key.get(), input);
    }
    // Leave nothing of a refused key in OpenSSL's error queue for the next user to trip on.
    ERR_clear_error();
    if (!signature) return std::nullopt;
    return QString::fromLatin1(input + '.' + Base64URL::encode(*signature));
}

} // namespace ProviderToken
