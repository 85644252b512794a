#include "app/SingleInstance.h"

#include "platform/Bundle.h"
#include "platform/FolderLock.h"
#include "platform/MachineIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kLockName = QStringLiteral("tolvenor.lock");
const QString kSocketName = QStringLiteral("tolvenor.sock");
const QByteArray kShowRequest = "show\n";
const QString kElsewhereLine =
    QStringLiteral("Tolvenor already runs in another session of yours; this copy ends.");
// A first copy that is busy starting may take a moment to answer; a later launch waits this
// long at most before it gives up asking (it still ends: the first copy runs).
constexpr int kAskTimeoutMs = 3000;
} // namespace

const QString SingleInstance::objectPath = QStringLiteral("/app/tolvenor/Instance");

SingleInstance::Place SingleInstance::standardPlace() {
    Place place;
    place.busName = Bundle::identifier();
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) {
        // No runtime folder: a folder of this user's own under the temporary folder, used only
        // when it is really this user's (anyone may have made that name first).
        runtime = QDir::tempPath() + QStringLiteral("/tolvenor-") + QString::number(::getuid());
        const QByteArray path = QFile::encodeName(runtime);
        ::mkdir(path.constData(), 0700);
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid() || (info.st_mode & 0077) != 0)
            runtime.clear();
    }
    place.runtimeFolder = runtime;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.startsWith(u'/')) config = QDir::homePath() + QStringLiteral("/.config");
    place.configFolder = config + QStringLiteral("/Tolvenor");
    place.machine = MachineIdentity::stable();
    return place;
}

SingleInstance::SingleInstance(Place place, QObject* parent)
    : QObject(parent), place_(std::move(place)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    releaseLocks();
    releaseBusName();
    if (!busConnectionName_.isEmpty()) QDBusConnection::disconnectFromBus(busConnectionName_);
}

void SingleInstance::Show() {
    emit showRequested();
}

QString SingleInstance::configLockName(const QString& machine) {
    // The identity names a file: nothing in it may lead out of the folder.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    const QString id = QString(machine).remove(unsafe);
    return id.isEmpty() ? kLockName : QStringLiteral("tolvenor-%1.lock").arg(id);
}

SingleInstance::Claim SingleInstance::claim() {
    if (claimOnBus() == Claim::another) return Claim::another;
    // The bus name is one session's; the runtime lock is all of this person's sessions' that
    // share the runtime folder; the configuration folder's lock is every session of theirs on
    // this computer, whatever its runtime folder. Always taken in this order, so of two copies
    // starting at once exactly one gets both.
    const Lock inRuntime = takeLockAt(place_.runtimeFolder, kLockName, false);
    const Lock inConfig =
        inRuntime == Lock::held
            ? Lock::held
            : takeLockAt(place_.configFolder, configLockName(place_.machine), true);
    if (inRuntime == Lock::held || inConfig == Lock::held) {
        releaseLocks();
        // Without a bus, the copy that runs listens next to its runtime lock: it can be asked
        // unless this copy just took that lock itself (then it runs from another runtime
        // folder).
        if (!onBus_ && inRuntime != Lock::taken) return askToShow();
        releaseBusName();
        say(kElsewhereLine);
        return Claim::elsewhere;
    }
    if (inRuntime == Lock::taken || inConfig == Lock::taken) {
        if (!onBus_) listenForShow();
        return Claim::first;
    }
    say(QStringLiteral("Tolvenor could not take its lock file in %1 or %2; it starts, but "
                       "cannot tell whether another copy of it runs.")
            .arg(place_.runtimeFolder.isEmpty() ? QStringLiteral("the runtime folder")
                                                : place_.runtimeFolder,
                 place_.configFolder.isEmpty() ? QStringLiteral("the configuration folder")
                                               : place_.configFolder));
    return Claim::first;
}

std::optional<SingleInstance::Claim> SingleInstance::claimOnBus() {
    if (place_.busName.isEmpty()) return std::nullopt;
    if (place_.busAddress.isEmpty()) {
        bus_ = QDBusConnection::sessionBus();
    } else {
        busConnectionName_ = QStringLiteral("tolvenor-instance-") +
                             QUuid::createUuid().toString(QUuid::WithoutBraces);
        bus_ = QDBusConnection::connectToBus(place_.busAddress, busConnectionName_);
    }
    if (!bus_->isConnected() || !bus_->interface()) return std::nullopt;

    const auto reply = bus_->interface()->registerService(
        place_.busName, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        onBus_ = true;
        bus_->registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
        return Claim::first;
    }
    // The name is taken: the first copy is asked to show itself. Either way this copy ends.
    QDBusMessage show = QDBusMessage::createMethodCall(place_.busName, objectPath,
                                                       QStringLiteral("app.tolvenor.Instance"),
                                                       QStringLiteral("Show"));
    show.setAutoStartService(false);
    bus_->call(show, QDBus::BlockWithGui, kAskTimeoutMs);
    return Claim::another;
}

namespace {

enum class LockPath { ready, folder };

// Makes way for the lock file at `path`: whatever is there that is no plain file and no folder
// (a link, a FIFO, a socket) is removed, never followed. A folder is left as it is: it may hold
// the person's things.
LockPath makeWay(const QString& folder, const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || S_ISREG(st.st_mode)) return LockPath::ready;
    if (S_ISDIR(st.st_mode)) return LockPath::folder;
    // Looked at again under the folder's lock: of two copies starting at once, one may just
    // have put its lock file here, and that must not be removed.
    const FolderLock lock(folder);
    if (::lstat(path.constData(), &st) != 0 || S_ISREG(st.st_mode)) return LockPath::ready;
    if (S_ISDIR(st.st_mode)) return LockPath::folder;
    ::unlink(path.constData());
    return LockPath::ready;
}

} // namespace

SingleInstance::Lock SingleInstance::takeLockAt(const QString& folder, const QString& name,
                                                bool make) {
    if (folder.isEmpty()) return Lock::unavailable;
    if (make) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    const QString path = folder + u'/' + name;
    const QByteArray native = QFile::encodeName(path);
    // Another round when the path changed under this copy (something put there, or the file
    // removed or replaced after it was opened): a lock on a file no longer at the path would
    // stop no other copy.
    for (int round = 0; round < 5; ++round) {
        if (makeWay(folder, native) == LockPath::folder) {
            say(QStringLiteral("Tolvenor cannot use %1 as its lock file, as a folder is in its "
                               "place; remove the folder so that it can tell whether another "
                               "copy of it runs.")
                    .arg(path));
            return Lock::unavailable;
        }
        // Never through a link, and never blocking on a FIFO, should one appear meanwhile.
        const int fd =
            ::open(native.constData(),
                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENXIO) continue;
            return Lock::unavailable;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd); // something else was put there meanwhile: the next round removes it
            continue;
        }
        if (opened.st_uid != ::getuid()) { // another user's file: not this copy's to take
            ::close(fd);
            return Lock::unavailable;
        }
        // The kernel lets the lock go with the process, so a copy that was killed leaves none.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? Lock::held : Lock::unavailable;
        }
        struct stat there {};
        if (::lstat(native.constData(), &there) != 0 || there.st_dev != opened.st_dev ||
            there.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        lockFds_.push_back(fd);
        lockPaths_ << path;
        return Lock::taken;
    }
    return Lock::unavailable;
}

void SingleInstance::listenForShow() {
    if (place_.runtimeFolder.isEmpty()) return;
    const QString socketPath = place_.runtimeFolder + u'/' + kSocketName;
    // Ours: a socket file left by a copy that crashed is stale.
    QLocalServer::removeServer(socketPath);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) return;
                const QByteArray line = peer->readLine(64);
                if (line == kShowRequest) emit showRequested();
                peer->disconnectFromServer();
            });
        }
    });
    server_->listen(socketPath);
}

SingleInstance::Claim SingleInstance::askToShow() {
    // Another copy holds the lock; its socket may not be listening yet if it only just began.
    // A copy that listens on none runs on a bus of another session.
    const QString socketPath = place_.runtimeFolder + u'/' + kSocketName;
    const QDeadlineTimer deadline(place_.runtimeFolder.isEmpty() ? 0 : kAskTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return Claim::another;
        }
        QThread::msleep(50);
    }
    say(kElsewhereLine);
    return Claim::elsewhere;
}

void SingleInstance::releaseLocks() {
    for (const int fd : lockFds_)
        ::close(fd); // the lock goes with the descriptor
    lockFds_.clear();
    lockPaths_.clear();
}

void SingleInstance::releaseBusName() {
    if (!bus_ || !onBus_) return;
    bus_->unregisterObject(objectPath);
    bus_->unregisterService(place_.busName);
    onBus_ = false;
}

void SingleInstance::say(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}
