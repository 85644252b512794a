/*
 * Makes throwaway private keys with OpenSSL, writes them as PEM through memory BIOs, and checks
 * ES256 tokens against them. verify splits a compact token into three dot-separated segments. It
 * rebuilds the raw signature as a DER ECDSA signature, the form EVP_DigestVerify takes here, and
 * checks it with SHA-256 over the still-encoded header and claims. Only after that check passes
 * are the two segments decoded to JSON.
 */
#include "cloud/TestKeys.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <QJsonDocument>

namespace TestKeys {
namespace {

// Copies the BIO's bytes before freeing it, because the pointer from BIO_get_mem_data points into
// the BIO's own buffer; the BIO passed in is consumed.
QByteArray drain(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray out(data, static_cast<qsizetype>(length));
    BIO_free(bio);
    return out;
}

// Any kind other than "RSA" is passed on as an EC curve name, for example "P-384".
EVP_PKEY* generate(const char* kind) {
    if (QByteArray(kind) == "RSA") return EVP_RSA_gen(2048);
    return EVP_EC_gen(kind);
}

QByteArray decodeBase64URL(const QByteArray& text) {
    return QByteArray::fromBase64(text,
                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

QByteArray make(const char* kind) {
    EVP_PKEY* key = generate(kind);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    EVP_PKEY_free(key);
    return drain(bio);
}

QByteArray makeSec1P256() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    BIO* bio = BIO_new(BIO_s_mem());
    // The traditional (SEC1) form of an EC key.
    PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    EVP_PKEY_free(key);
    return drain(bio);
}

std::optional<JWT> verify(const QString& token, const QByteArray& pem) {
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3) return std::nullopt;
    const QByteArray raw = decodeBase64URL(parts[2]);
    // An ES256 signature is r then s, 32 bytes each; any other length, such as a DER signature, is
    // refused before the key is read.
    if (raw.size() != 64) return std::nullopt;

    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key) return std::nullopt;

    ECDSA_SIG* signature = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    // set0 hands both numbers to the signature, so freeing the signature frees them too.
    ECDSA_SIG_set0(signature, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    unsigned char* der = nullptr;
    // With der null, i2d allocates the buffer itself, which is released with OPENSSL_free once
    // verifying is done.
    const int derLength = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);

    const QByteArray input = parts[0] + '.' + parts[1];
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool good = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                      EVP_DigestVerify(context, der, static_cast<size_t>(derLength),
                                       reinterpret_cast<const unsigned char*>(input.constData()),
                                       static_cast<size_t>(input.size())) == 1;
    EVP_MD_CTX_free(context);
    OPENSSL_free(der);
    EVP_PKEY_free(key);
    if (!good) return std::nullopt;

    JWT jwt;
    jwt.headerText = decodeBase64URL(parts[0]);
    jwt.claimsText = decodeBase64URL(parts[1]);
    // Text that is not a JSON object yields an empty object here rather than a failure.
    jwt.header = QJsonDocument::fromJson(jwt.headerText).object();
    jwt.claims = QJsonDocument::fromJson(jwt.claimsText).object();
    return jwt;
}

} // namespace TestKeys
