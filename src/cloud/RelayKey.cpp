/*
 * Keeps one random relay key per account in the "relay-key" record, whose "json" field holds the
 * document that encode writes. loadOrCreate and restore both fetch that record first. Only when it
 * is missing do they save a key: the one given to restore, or a new one. The save succeeds only if
 * the server record is unchanged, so when two machines race, both end up with the key of whichever
 * saved first. decode checks every key read back before it is handed to Done, which receives
 * either a key or an error.
 */
#include "cloud/RelayKey.h"

#include "cloud/Base64URL.h"
#include "cloud/CloudErrorText.h"
#include "platform/CloudDatabase.h"
#include "platform/SelfTestOutput.h"

#include <openssl/rand.h>
#include <QJsonDocument>
#include <QJsonObject>

namespace RelayKey {
namespace {

const QString kRecordName = QStringLiteral("relay-key");

std::optional<QString> keyIn(const platform::CloudRecord& record) {
    return decode(record.string(QStringLiteral("json")));
}

// Saves `key`, or a new one when none is given, as the account's key.
void create(platform::CloudDatabase* db, std::optional<QString> key, const Done& done) {
    // A null key here means RAND_bytes failed; it is reported as an error and nothing is saved.
    if (!key) key = generate();
    if (!key) {
        done(std::nullopt,
             platform::CloudError::other(QStringLiteral("no random key could be made")));
        return;
    }
    platform::CloudRecord record(QStringLiteral("MachineStatus"), kRecordName);
    record.set(QStringLiteral("json"), encode(*key));
    record.set(QStringLiteral("ts"), QDateTime::currentDateTimeUtc());
    db->modify(
        {record}, platform::CloudDatabase::SavePolicy::ifServerRecordUnchanged, true,
        [key, done](const platform::CloudResult<platform::CloudDatabase::PerRecord>& result) {
            if (!result.ok()) return done(std::nullopt, result.error());
            const auto saved = result.value().find(kRecordName);
            // A save reported as successful but with no entry for this record gives neither a key
            // nor a cloud error, so it counts as unreadable.
            if (saved == result.value().end()) return done(std::nullopt, Failure::unreadable);
            if (saved->second.ok()) return done(key, std::nullopt);
            const platform::CloudError& error = saved->second.error();
            // Only a changed server record is handled further; any other per-record error is
            // passed on as it is.
            if (!error.is(platform::CloudError::serverRecordChanged))
                return done(std::nullopt, error);
            // Another computer saved its key first: that one is the account's key.
            const std::optional<QString> theirs =
                error.serverRecord ? keyIn(*error.serverRecord) : std::nullopt;
            if (theirs) return done(theirs, std::nullopt);
            // The competing record came back missing or without a valid key, so no key can be
            // named.
            done(std::nullopt, Failure::unreadable);
        });
}

// The record's key; when there is no record, `key` (or a new one) saved as the account's.
void loadOrSave(platform::CloudDatabase* db, const std::optional<QString>& key, Done done) {
    db->fetch(kRecordName,
              [db, key, done](const platform::CloudResult<platform::CloudRecord>& got) {
                  if (got.ok()) {
                      if (const std::optional<QString> found = keyIn(got.value()))
                          return done(found, std::nullopt);
                      // A record that exists but holds no valid key is reported as unreadable and
                      // is not replaced.
                      return done(std::nullopt, Failure::unreadable);
                  }
                  // Only a missing record leads to a save; network and account errors are passed
                  // to done unchanged.
                  if (got.error().is(platform::CloudError::unknownItem))
                      return create(db, key, done);
                  done(std::nullopt, got.error());
              });
}

} // namespace

std::optional<QString> generate() {
    QByteArray bytes(32, '\0');
    // The self-test expects this to encode to 43 characters, the same minimum that decode
    // enforces.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), 32) != 1) return std::nullopt;
    return QString::fromLatin1(Base64URL::encode(bytes));
}

QString encode(const QString& key) {
    // QJsonObject keeps its keys sorted, so "key" comes before "v".
    const QJsonObject document{{QStringLiteral("key"), key}, {QStringLiteral("v"), 1}};
    // A key K gives the text {"key":"K","v":1}.
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

std::optional<QString> decode(const std::optional<QString>& document) {
    if (!document) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) return std::nullopt;
    const QJsonValue key = parsed.object().value(QStringLiteral("key"));
    if (!key.isString()) return std::nullopt;
    // Checked character by character: a pattern's "$" would also let a final line feed
    // through, and the key goes into a request header as it stands.
    const QString text = key.toString();
    // A key shorter than a generated one (43 characters) is refused.
    if (text.size() < 43) return std::nullopt;
    for (const QChar c : text) {
        const bool urlSafe = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                             (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!urlSafe) return std::nullopt;
    }
    return text;
}

void loadOrCreate(platform::CloudDatabase* db, Done done) {
    // No key is passed, so a missing record gets a freshly generated key.
    loadOrSave(db, std::nullopt, std::move(done));
}

void restore(platform::CloudDatabase* db, const QString& key, Done done) {
    // If the account already has a key, that key wins and the given one is dropped.
    loadOrSave(db, key, std::move(done));
}

QString describe(const Error& error) {
    // The Failure alternative covers records that exist or were saved but hold no usable key.
    if (std::holds_alternative<Failure>(error))
        return QStringLiteral("the iCloud record is unreadable");
    return CloudErrorText::describe(std::get<platform::CloudError>(error));
}

bool selfTest() {
    const QString prefix = QStringLiteral("relay key");
    bool all = true;
    auto check = [&](const char* name, bool holds) {
        all &= SelfTestOutput::report(prefix, QString::fromUtf8(name), holds);
    };

    const QString k1 = generate().value_or(QString());
    const QString k2 = generate().value_or(QString());
    // This checks both the length and that encode and decode are exact inverses for a real key.
    check("43 url-safe characters", k1.size() == 43 && decode(encode(k1)) == k1);
    check("two keys differ", k1 != k2);
    check("record round-trips", decode(encode(k2)) == k2);
    check("garbage record is no key",
          !decode(QStringLiteral("nonsense")) && !decode(QStringLiteral("{\"v\":1}")));
    check("short key refused", !decode(QStringLiteral("{\"key\":\"abc\",\"v\":1}")));
    // 42 letters plus '/' make 43 characters, which passes the length check, so only the '/' can
    // cause the refusal.
    check("non-url-safe key refused",
          !decode(QStringLiteral("{\"key\":\"") + QString(42, u'a') + QStringLiteral("/\"}")));

    return all;
}

} // namespace RelayKey
