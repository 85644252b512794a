#pragma once
// Hides secrets in command lines (tokens after secret flags, secret environment assignments,
// authorization headers, passwords inside URLs, bare access tokens) before any part of a
// command line is shown or sent. Pure functions; the constant sets are built once.

#include <QString>
#include <QStringList>
#include <set>

namespace CommandRedaction {

// The one replacement for a hidden value: three U+2022 bullets.
const QString& mask();

// Lower-case names that make a flag or variable secret ("token", "password", ...).
const std::set<QString>& secretWords();
// Lower-case authorization schemes that stay visible before the masked credential.
const std::set<QString>& schemes();

// Splits a command line at spaces (runs of spaces count as one) and redacts the words.
QStringList args(const QString& commandLine);

// The same number of words, in order: each kept, masked whole, or rewritten with a masked part.
QStringList redact(const QStringList& words);

// Whether a flag or variable name names a secret (API_KEY, db.password, x-api-key).
bool isSecretName(const QString& name);

// Whether a bare word looks like a random access token.
bool looksLikeSecret(const QString& word);

// Prints one "PASS redaction: ..." or "FAIL redaction: ..." line per case.
bool selfTest();

} // namespace CommandRedaction
