#include "platform/MachineIdentity.h"
#include "platform/Defaults.h"

#include "platform/Environment.h"
#include "platform/FolderLock.h"
#include "platform/SmallFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <stdio.h>  // renameat2
#include <stdlib.h> // mkostemp
#include <sys/stat.h>
#include <unistd.h>

namespace MachineIdentity {
namespace {

// Changing it would give every computer a new identity: it stays as it is.
constexpr const char* salt = "Tolvenor machine identity 1";

bool isIdentity(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("\\A[0-9a-f]{8}\\z"));
    return shape.match(text).hasMatch();
}

QString randomIdentity() {
    return QString::number(QRandomGenerator::system()->generate(), 16)
        .rightJustified(8, u'0')
        .right(8);
}

// What sits at the identity file's path.
struct Found {
    enum class Kind {
        identity, // a whole identity: `id`
        missing,
        empty,    // holds no identity and nothing worth keeping: an empty file, a link, a FIFO
        garbage,  // holds something else, or something that cannot be read: kept aside
        unusable, // the folder cannot be looked into
    };
    Kind kind = Kind::unusable;
    QString id;
    dev_t device = 0;
    ino_t inode = 0;
};

Found look(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    Found found;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        found.kind = errno == ENOENT ? Found::Kind::missing : Found::Kind::unusable;
        return found;
    }
    found.device = st.st_dev;
    found.inode = st.st_ino;
    if (S_ISDIR(st.st_mode)) {
        found.kind = Found::Kind::garbage; // whatever is in it stays the person's
        return found;
    }
    if (!S_ISREG(st.st_mode)) {
        found.kind = Found::Kind::empty;
        return found;
    }
    // The file read is the one looked at: never through a link, never blocking.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino ||
        opened.st_dev != st.st_dev) {
        if (fd >= 0) ::close(fd);
        found.kind = st.st_size == 0 ? Found::Kind::empty : Found::Kind::garbage;
        return found;
    }
    QByteArray bytes(4097, Qt::Uninitialized);
    qsizetype got = 0;
    bool readable = true;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readable = false;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    const QString text = QString::fromLatin1(bytes).trimmed();
    if (readable && isIdentity(text)) {
        found.kind = Found::Kind::identity;
        found.id = text;
    } else if (readable) {
        found.kind = text.isEmpty() && got <= 4096 ? Found::Kind::empty : Found::Kind::garbage;
    } else {
        found.kind = opened.st_size == 0 ? Found::Kind::empty : Found::Kind::garbage;
    }
    return found;
}

// Moves `from` to `to` unless something is there already; false with errno set otherwise.
bool moveIfFree(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot refuse in a rename (some network ones): a hard link refuses to
    // replace too.
    if (::link(from.constData(), to.constData()) != 0) return false;
    ::unlink(from.constData());
    return true;
}

// Takes what `look` found out of the way: kept aside as "<file>.damaged-<seconds>" when it may
// be worth a look, else removed. Should another copy have put a whole identity there since it
// was looked at, that is put back instead. False when nothing could be moved.
bool takeAway(const QString& file, const Found& found) {
    const QByteArray path = QFile::encodeName(file);
    const bool keep = found.kind == Found::Kind::garbage;
    const QString base = keep ? file + QStringLiteral(".damaged-") +
                                    QString::number(QDateTime::currentSecsSinceEpoch())
                              : file + QStringLiteral(".unused-") + randomIdentity();
    QByteArray aside;
    bool moved = false;
    for (int n = 1; n <= 20 && !moved; ++n) {
        aside = QFile::encodeName(n == 1 ? base : base + u'-' + QString::number(n));
        moved = moveIfFree(path, aside);
        if (!moved && errno != EEXIST) return false;
    }
    if (!moved) return false;
    struct stat st {};
    if (::lstat(aside.constData(), &st) != 0) return true;
    if (st.st_dev != found.device || st.st_ino != found.inode) {
        // Not what was looked at: the next round reads it where it belongs.
        moveIfFree(aside, path);
        return true;
    }
    if (keep) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("%1 held no identity of this computer; it is kept as %2")
                         .arg(file, QFile::decodeName(aside))
                         .toUtf8()
                         .constData());
        std::fflush(stderr);
    } else {
        ::unlink(aside.constData());
    }
    return true;
}

// Puts a new identity at `file` unless another copy put one there first, and answers what the
// file then holds (the new identity for this run only when it holds none).
QString place(const QString& dataFolder, const QString& file) {
    const QString id = randomIdentity();
    if (!QDir().mkpath(dataFolder)) return id;
    // Written whole before it is put in place, so the file is never seen empty or partial.
    QByteArray temp = QFile::encodeName(dataFolder + QStringLiteral("/.machine-identity-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return id;
    const QByteArray line = id.toLatin1() + '\n';
    bool ok = ::fchmod(fd, 0600) == 0;
    ok = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size()) && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || !moveIfFree(temp, QFile::encodeName(file))) {
        ::unlink(temp.constData());
        if (!ok) return id;
    }
    const int folder =
        ::open(QFile::encodeName(dataFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    const Found now = look(file);
    return now.kind == Found::Kind::identity ? now.id : id;
}

} // namespace

QStringList systemIdFiles() {
    return {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
}

std::optional<QString> derived(const QStringList& files, unsigned uid) {
    // A machine id is 32 hexadecimal digits; an empty or "uninitialized" file names no machine.
    static const QRegularExpression shape(QStringLiteral("\\A[0-9a-fA-F]{32}\\z"));
    for (const QString& file : files) {
        const auto bytes = SmallFile::bytes(file, 4096);
        if (!bytes) continue;
        const QByteArray id = bytes->trimmed().toLower();
        if (!shape.match(QString::fromLatin1(id)).hasMatch()) continue;
        const QByteArray message = id + ':' + QByteArray::number(uid);
        const QByteArray mac =
            QMessageAuthenticationCode::hash(message, QByteArray(salt), QCryptographicHash::Sha256);
        return QString::fromLatin1(mac.left(4).toHex());
    }
    return std::nullopt;
}

QString keptFile(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/machine-identity");
}

QString stable(const QStringList& files, const QString& dataFolder, unsigned uid) {
    if (auto id = derived(files, uid)) return *id;
    const QString file = keptFile(dataFolder);
    const Found first = look(file);
    if (first.kind == Found::Kind::identity) return first.id;
    if (first.kind == Found::Kind::unusable || !QDir().mkpath(dataFolder)) return randomIdentity();
    // Copies starting at the same moment replace the file one after the other, so none takes
    // away an identity that another has just put there and answered with.
    const FolderLock lock(dataFolder);
    for (int round = 0; round < 3; ++round) {
        const Found found = look(file);
        switch (found.kind) {
        case Found::Kind::identity:
            return found.id;
        case Found::Kind::unusable:
            return randomIdentity();
        case Found::Kind::missing:
            return place(dataFolder, file);
        case Found::Kind::empty:
        case Found::Kind::garbage:
            if (!takeAway(file, found)) return randomIdentity();
            break;
        }
    }
    return randomIdentity();
}

QString stable() {
    platform::Environment& env = platform::Environment::current();
    QString base = env.value(QStringLiteral("XDG_DATA_HOME")).value_or(QString());
    if (base.isEmpty() || !base.startsWith(u'/'))
        base = env.home() + QStringLiteral("/.local/share");
    return stable(systemIdFiles(), base + QStringLiteral("/Tolvenor"), unsigned(::getuid()));
}

QString machineID() {
    static const QString id = machineID(platform::Defaults::standard());
    return id;
}

QString machineID(platform::Defaults& defaults) {
    return machineID(defaults, [] { return stable(); });
}

QString machineID(platform::Defaults& defaults, const std::function<QString()>& fresh) {
    const QString key = QStringLiteral("machineID");
    // An empty string names no machine: every record name built from it would be shared by
    // all machines that have one, so it is replaced like a missing value.
    if (auto stored = defaults.stringValue(key); stored && !stored->isEmpty()) return *stored;
    // A value of another type is the person's (or a damaged file's): it is kept before it is
    // replaced.
    if (const auto other = defaults.object(key); other && other->typeId() != QMetaType::QString)
        defaults.keepCopyAside();
    // Not random: where the settings cannot keep it, the next start works out the same one,
    // and the phone keeps one machine.
    const QString id = fresh();
    defaults.set(key, id);
    return id;
}

} // namespace MachineIdentity
