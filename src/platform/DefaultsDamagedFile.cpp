#include "platform/DefaultsDamagedFile.h"

#include "platform/AtomicFile.h"
#include "platform/DefaultsHandEdits.h"
#include "platform/SmallFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::settingsfile {

// Scans up to errorOffset and tracks whether it is inside a string, so braces and commas there are
// ignored; a backslash skips the next byte. The cut falls at the last comma at depth one. For
// example, `{"a":{…},"b":{"ty` with the error at its end keeps `{"a":{…}`, closes it with '}' and
// yields member a. With no such comma, as when the only member is itself cut short, nothing is
// kept.
QJsonObject salvage(const QByteArray& bytes, qsizetype errorOffset) {
    qsizetype lastComma = -1;
    qsizetype first = -1;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size() && i < errorOffset; ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (depth == 0) {
                // A document whose top level is an array or anything but an object yields nothing.
                if (c != '{') return {};
                first = i;
            }
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth < 0) return {};
            if (depth == 0) {
                // Whole, with something unreadable after it.
                lastComma = i + 1;
                break;
            }
        } else if (c == ',' && depth == 1) {
            lastComma = i;
        }
    }
    if (first < 0 || lastComma < 0) return {};
    QByteArray head = bytes.mid(first, lastComma - first);
    if (depth > 0) head += '}';
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(head, &error);
    // If the cut piece still fails to parse, the result is empty rather than partial.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    return doc.object();
}

namespace {

// Whether two regular files hold the same bytes, read side by side.
bool sameBytes(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    const int fa = SmallFile::openRegular(a, &sa);
    if (fa < 0) return false;
    const int fb = SmallFile::openRegular(b, &sb);
    if (fb < 0) {
        ::close(fa);
        return false;
    }
    // Differing sizes settle it without reading; otherwise chunks of up to 64 KiB are compared in
    // turn.
    bool same = sa.st_size == sb.st_size;
    static constexpr size_t chunk = 65536;
    std::vector<char> ba(chunk), bb(chunk);
    while (same) {
        ssize_t na = 0, nb = 0;
        if (!readAll(fa, ba.data(), chunk, &na)) same = false;
        if (same) {
            // Fill the second buffer to the same length (a short read is not a difference).
            ssize_t filled = 0;
            while (same && filled < na) {
                ssize_t n = 0;
                // The second file running out (n == 0) before it matches the length of the first's
                // read means they differ.
                if (!readAll(fb, bb.data() + filled, size_t(na - filled), &n) || n == 0)
                    same = false;
                else
                    filled += n;
            }
            nb = filled;
        }
        if (!same || na == 0) break;
        same = na == nb && std::memcmp(ba.data(), bb.data(), size_t(na)) == 0;
    }
    if (same) {
        // Both must end here.
        char extra = 0;
        ssize_t n = 0;
        // The second file must yield no further bytes, so it cannot hold more than the first.
        same = readAll(fb, &extra, 1, &n) && n == 0;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

// The copies kept aside beside `from` so far, newest first (regular files only).
QStringList keptCopies(const QString& from) {
    const QFileInfo info(from);
    const QDir folder(info.absolutePath());
    const QStringList names =
        folder.entryList({info.fileName() + QStringLiteral(".damaged-*")},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Time);
    QStringList out;
    for (const QString& name : names)
        out << folder.filePath(name);
    return out;
}

} // namespace

Aside keepAside(const QString& from, int maxCopies) {
    Aside result;
    const QStringList copies = keptCopies(from);
    result.kept = int(copies.size());
    // This is checked before the cap, so a file already copied reports its copy even when
    // maxCopies is reached.
    for (const QString& copy : copies) {
        if (sameBytes(from, copy)) {
            result.outcome = Aside::Outcome::alreadyKept;
            result.path = copy;
            return result;
        }
    }
    if (copies.size() >= maxCopies) {
        result.outcome = Aside::Outcome::full;
        return result;
    }
    struct stat st {};
    const int in = SmallFile::openRegular(from, &st);
    if (in < 0) return result;
    // The copy is named by seconds since the epoch; a name already taken gets "-2" up to "-100"
    // appended, e.g. base-2 for a second copy within the same second.
    const QString base = from + ".damaged-" + QString::number(QDateTime::currentSecsSinceEpoch());
    QString aside;
    int out = -1;
    for (int n = 1; n <= 100 && out < 0; ++n) {
        aside = n == 1 ? base : base + u'-' + QString::number(n);
        // O_EXCL with O_NOFOLLOW never replaces or follows anything at the name; any error but
        // EEXIST stops the search.
        out = ::open(QFile::encodeName(aside).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        ::close(in);
        return result;
    }
    bool written = true;
    bool ok = eachChunk(in, [&](const char* data, qsizetype size) {
        written = AtomicFile::writeAll(out, QByteArray::fromRawData(data, size));
        return written;
    });
    // The copy counts only after fsync and a successful close; a failed one is unlinked so it does
    // not count toward maxCopies.
    ok = ok && written && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(QFile::encodeName(aside).constData());
        return result;
    }
    result.outcome = Aside::Outcome::copied;
    result.path = aside;
    return result;
}

} // namespace platform::settingsfile

namespace platform {

using namespace settingsfile;

// A copy made now or one found already kept lets the save go on: usable is set and damage cleared,
// so what salvage read becomes the base. When the copies are full or the copy failed, e stays
// unusable with its damage, and the caller leaves the file alone. The "aside:" key gives one
// message per distinct copy; the other messages appear once per store.
void JsonFileDefaults::settleDamage(Examined& e) {
    const Aside aside = keepAside(path_, maxKeptCopies);
    switch (aside.outcome) {
    case Aside::Outcome::copied:
    case Aside::Outcome::alreadyKept: {
        std::lock_guard lock(mutex_);
        keptAside_ = aside.path;
    }
        tellOnce(QStringLiteral("aside:") + aside.path,
                 QStringLiteral("settings file %1 %2; it was kept as %3, and the settings start "
                                "from what could be read")
                     .arg(path_, e.damage, aside.path));
        e.usable = true;
        e.damage.clear();
        return;
    case Aside::Outcome::full:
        tellOnce(QStringLiteral("full"),
                 QStringLiteral("settings file %1 %2, and %3 copies of damaged settings are kept "
                                "beside it already, so no more are kept and it's left alone; "
                                "changes last until the app quits")
                     .arg(path_, e.damage)
                     .arg(aside.kept));
        return;
    case Aside::Outcome::failed:
        break;
    }
    // Without a copy the next save would be the end of the person's bytes.
    tellOnce(QStringLiteral("copy"),
             QStringLiteral("settings file %1 %2 and could not be copied aside, so it's left "
                            "alone; changes last until the app quits")
                 .arg(path_, e.damage));
}

} // namespace platform
