#pragma once
// The account's key for the product's push relay: one random key per cloud account, kept in
// the "relay-key" record of the private database, made by whichever computer needs it first.

#include <optional>
#include <QString>

namespace RelayKey {

// A new key: 32 bytes from OpenSSL's random generator as unpadded base64url (43 characters);
// none in the unlikely case that the generator fails (never a predictable key).
std::optional<QString> generate();

// The key document: {"key":"<key>","v":1}, compact, keys sorted.
QString encode(const QString& key);

// The key of a document: a JSON object whose "key" is a string of 43 or more ASCII letters,
// digits, "-" and "_". Anything else is no key; other members are ignored.
std::optional<QString> decode(const std::optional<QString>& document);

// The widget push rules on fixtures (the key, the route choice, the relay's answers through a
// client that never leaves the process): one "relay key: " line each; true when all hold.
bool selfTest();

} // namespace RelayKey
