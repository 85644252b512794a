#pragma once
// The account's key for the product's push relay: one random key per cloud account, kept in
// the "relay-key" record of the private database, made by whichever computer needs it first.

#include "platform/CloudError.h"

#include <functional>
#include <optional>
#include <QString>
#include <variant>

namespace platform {
class CloudDatabase;
}

namespace RelayKey {

// The record exists but holds no valid key, or a save gave no usable answer.
enum class Failure { unreadable };

// What a load can fail with: the record's own failure or the database's error.
using Error = std::variant<Failure, platform::CloudError>;

// Called once with the key, or with the error when there is none.
using Done =
    std::function<void(const std::optional<QString>& key, const std::optional<Error>& error)>;

// A new key: 32 bytes from OpenSSL's random generator as unpadded base64url (43 characters);
// none in the unlikely case that the generator fails (never a predictable key).
std::optional<QString> generate();

// The key document: {"key":"<key>","v":1}, compact, keys sorted.
QString encode(const QString& key);

// The key of a document: a JSON object whose "key" is a string of 43 or more ASCII letters,
// digits, "-" and "_". Anything else is no key; other members are ignored.
std::optional<QString> decode(const std::optional<QString>& document);

// The account's key from the "relay-key" record of `db`. When there is no record (code 11) a
// new key is saved with "save only if the server's record is unchanged"; should another
// computer have saved one first (code 14), its key wins. A broken record is never replaced.
void loadOrCreate(platform::CloudDatabase* db, Done done);

// The same, but saving `key` where `loadOrCreate` would make a new one: the key this computer
// already uses goes back into a database that lost its record (its store was deleted or
// replaced), so the relay still knows the account. A key found there wins, as above.
void restore(platform::CloudDatabase* db, const QString& key, Done done);

// A short text for a failed load: "the iCloud record is unreadable", or the cloud link's text
// for a database error ("offline", "iCloud storage full", "iCloud not signed in",
// "CloudKit error <n>", or the error's own text).
QString describe(const Error& error);

// The widget push rules on fixtures (the key, the route choice, the relay's answers through a
// client that never leaves the process): one "relay key: " line each; true when all hold.
bool selfTest();

} // namespace RelayKey
