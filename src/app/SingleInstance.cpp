#include "app/SingleInstance.h"

#include "platform/Bundle.h"

#include <algorithm>
#include <fcntl.h>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QUuid>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kLockName = QStringLiteral("tolvenor.lock");
const QString kSocketName = QStringLiteral("tolvenor.sock");
const QByteArray kShowRequest = "show\n";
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
        // No runtime folder: a folder of this user's own under the temporary folder.
        runtime = QDir::tempPath() + QStringLiteral("/tolvenor-") + QString::number(::getuid());
        ::mkdir(QFile::encodeName(runtime).constData(), 0700);
    }
    place.runtimeFolder = runtime;
    return place;
}

SingleInstance::SingleInstance(Place place, QObject* parent)
    : QObject(parent), place_(std::move(place)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (lockFd_ >= 0) ::close(lockFd_); // the lock goes with the descriptor
    if (bus_ && onBus_) {
        bus_->unregisterObject(objectPath);
        bus_->unregisterService(place_.busName);
    }
    if (!busConnectionName_.isEmpty()) QDBusConnection::disconnectFromBus(busConnectionName_);
}

void SingleInstance::Show() {
    emit showRequested();
}

SingleInstance::Claim SingleInstance::claim() {
    if (auto claimed = claimOnBus()) return *claimed;
    return claimWithLock();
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

SingleInstance::Claim SingleInstance::claimWithLock() {
    const QString folder = place_.runtimeFolder;
    if (folder.isEmpty()) return Claim::first;
    const QByteArray lockPath = QFile::encodeName(folder + u'/' + kLockName);
    // Never through a link someone left there.
    lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return Claim::first;
    const QString socketPath = folder + u'/' + kSocketName;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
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
        return Claim::first;
    }
    ::close(lockFd_);
    lockFd_ = -1;

    // Another copy holds the lock; its socket may not be listening yet if it only just began.
    const QDeadlineTimer deadline(kAskTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            break;
        }
        QThread::msleep(50);
    }
    return Claim::another;
}
