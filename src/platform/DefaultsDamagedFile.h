#pragma once
// The rules for a settings file that cannot be read as it is: what can still be read of it
// (salvage), and the copies of it kept aside before anything replaces it.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace platform::settingsfile {

// The whole members before the place where a damaged document stops parsing: a file cut
// short keeps what was written before the cut.
QJsonObject salvage(const QByteArray& bytes, qsizetype errorOffset);

struct Aside {
    enum class Outcome { copied, alreadyKept, full, failed };
    Outcome outcome = Outcome::failed;
    QString path; // the copy, made now or earlier
    int kept = 0; // copies there were before
};

// Copies the regular file at `from` to a new file `<from>.damaged-<seconds>` (a suffix is
// added rather than ever replacing an earlier copy), mode 0600 since settings hold tokens.
// Bytes that a copy already holds are not copied again, and once `maxCopies` distinct copies
// exist no more are made: a file that cannot be replaced would otherwise leave a full copy
// behind on every start. Copies are never removed here.
Aside keepAside(const QString& from, int maxCopies);

} // namespace platform::settingsfile
