#include "platform/MachineIdentity.h"
#include "platform/Defaults.h"

#include "platform/Environment.h"
#include "platform/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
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
    if (const auto kept = SmallFile::text(file, 4096)) {
        const QString id = kept->trimmed();
        if (isIdentity(id)) return id;
    }
    const QString id = randomIdentity();
    if (!QDir().mkpath(dataFolder)) return id;
    // Written once, never over anything: a file there that did not hold an identity is the
    // person's to look at.
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return id;
    const QByteArray line = id.toLatin1() + '\n';
    bool ok = ::write(fd, line.constData(), size_t(line.size())) == ssize_t(line.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(QFile::encodeName(file).constData());
    return id;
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
