/*
 * Fakes desktop D-Bus services for tests. Every fake object and the DesktopServices facade share a
 * single State through a shared_ptr, guarded by its mutex, because D-Bus calls run on the service
 * thread while the getters run on the test's thread. The constructor builds the objects on that
 * thread and registers them on two named connections, one per bus, waiting for the work to finish.
 * Tests then read the recorded calls through the getters and push changes through setters, several
 * of which also emit the matching D-Bus signal. The destructor disconnects and deletes everything
 * on the service thread before stopping it.
 */
#include "support/DesktopServices.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <QVariantMap>
#include <unistd.h>

struct DesktopServices::State {
    mutable std::mutex mutex;
    struct Held {
        Inhibitor info;
        int readEnd = -1; // the service's end of the pipe whose other end was handed out
    };
    // Inhibitors taken through logind's Inhibit, in call order; each keeps the read end of its
    // pipe.
    std::vector<Held> inhibitors;
    std::vector<Inhibitor> listed; // other programs' inhibitors
    std::vector<Cookie> sessionCookies;
    std::vector<Cookie> screenCookies;
    std::vector<Cookie> powerCookies;
    std::vector<Notification> notifications;
    std::vector<QStringList> shownItems;
    int capabilityQueries = 0;
    // A single counter serves the session manager, the screen saver and power management, so
    // cookies never repeat across them: a first session-manager Inhibit gets 100, and a
    // screen-saver Inhibit after it gets 101.
    quint32 nextCookie = 100;
    bool lidClosed = false;
    bool lockedHint = false;
    bool screenSaverActive = false;
    Options options;

    // Only the read ends this process kept are closed here; the handed-out write ends belong to
    // the callers.
    ~State() {
        for (Held& h : inhibitors)
            if (h.readEnd >= 0) ::close(h.readEnd);
    }
};

namespace {

// One row of logind's ListInhibitors: what, who, why, mode, uid, pid.
struct ListedInhibitor {
    // The field order matches the streaming operators and the row layout: four strings, then two
    // unsigned integers.
    QString what, who, why, mode;
    quint32 uid = 0, pid = 0;
};

// The structure's fields must be streamed in the same order that operator>> reads them back.
QDBusArgument& operator<<(QDBusArgument& arg, const ListedInhibitor& i) {
    arg.beginStructure();
    arg << i.what << i.who << i.why << i.mode << i.uid << i.pid;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ListedInhibitor& i) {
    arg.beginStructure();
    arg >> i.what >> i.who >> i.why >> i.mode >> i.uid >> i.pid;
    arg.endStructure();
    return arg;
}

} // namespace

// Declaring the metatypes lets the constructor register them with qDBusRegisterMetaType, which
// ListInhibitors needs for its return type.
Q_DECLARE_METATYPE(ListedInhibitor)
Q_DECLARE_METATYPE(QList<ListedInhibitor>)

namespace {

// Whether an inhibitor is still held, refreshing the flag from the pipe (the client closed its
// end when it let go). Caller holds the lock.
bool stillOpen(DesktopServices::Inhibitor& info, int readEnd) {
    // Once closed, an inhibitor stays closed and its pipe is no longer polled. A zero timeout
    // keeps the poll from blocking, and POLLHUP appears only after every copy of the write end is
    // closed.
    if (info.open) {
        pollfd p{readEnd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) info.open = false;
    }
    return info.open;
}

// Derives from QDBusContext so that its slots can send error replies and find the calling peer.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(bool LidClosed READ lidClosed)
public:
    explicit FakeLogind(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
    bool lidClosed() const {
        std::lock_guard lock(state_->mutex);
        return state_->lidClosed;
    }
public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        std::lock_guard lock(state_->mutex);
        // After sendErrorReply, Qt ignores the slot's return value, so the caller sees only the
        // AccessDenied error.
        if (state_->options.refuseInhibitors) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not allowed"));
            return {};
        }
        int fds[2];
        // O_CLOEXEC keeps processes started by this one from inheriting an end, which would hold
        // the write end open and delay POLLHUP. If pipe2 fails, an empty descriptor is returned
        // without an error reply.
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        QDBusUnixFileDescriptor handedOut(fds[1]); // keeps a copy of its own until sent
        ::close(fds[1]);
        // The read end is stored both as the Inhibitor's serviceEnd and as Held::readEnd, and open
        // starts as true.
        state_->inhibitors.push_back(
            {{what, who, why, mode, true, fds[0], callerUid(), callerPid()}, fds[0]});
        return handedOut;
    }
    // Rows come in this order: this service's inhibitors that are still open, then the listed ones
    // added by tests, then the session manager's synthesized row.
    QList<ListedInhibitor> ListInhibitors() {
        std::lock_guard lock(state_->mutex);
        QList<ListedInhibitor> out;
        for (DesktopServices::State::Held& h : state_->inhibitors)
            if (stillOpen(h.info, h.readEnd))
                out.push_back(
                    {h.info.what, h.info.who, h.info.why, h.info.mode, h.info.uid, h.info.pid});
        for (const DesktopServices::Inhibitor& i : state_->listed)
            out.push_back({i.what, i.who, i.why, i.mode, i.uid, i.pid});
        // Stands in for a session manager that takes its own logind "sleep" block while a client
        // holds one. The row carries this process's uid and pid.
        if (state_->options.sessionManagerTakesLogind) {
            bool suspendHeld = false;
            for (const auto& c : state_->sessionCookies)
                suspendHeld |= !c.released && (c.flags & 4);
            if (suspendHeld)
                out.push_back({QStringLiteral("sleep"), QStringLiteral("user"),
                               QStringLiteral("user session inhibited"), QStringLiteral("block"),
                               quint32(::getuid()), quint32(::getpid())});
        }
        return out;
    }
    // The pid argument is ignored; every query gets the same session path, or a NoSessionForPID
    // error when sessionOfPID is off.
    QDBusObjectPath GetSessionByPID(uint) {
        std::lock_guard lock(state_->mutex);
        if (!state_->options.sessionOfPID) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                           QStringLiteral("no session"));
            return {};
        }
        return QDBusObjectPath(DesktopServices::sessionPath());
    }
    // No state is consulted: uid 1000 yields ".../user/_1000", a path that FakeLogindUsers answers
    // through its SubPath registration.
    QDBusObjectPath GetUser(uint uid) {
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/user/_%1").arg(uid));
    }

private:
    // The bus daemon is asked for the sender's pid and uid. A direct C++ call outside D-Bus
    // records 0.
    quint32 callerPid() const {
        return calledFromDBus() ? connection().interface()->servicePid(message().service()) : 0;
    }
    quint32 callerUid() const {
        return calledFromDBus() ? connection().interface()->serviceUid(message().service()) : 0;
    }

    std::shared_ptr<DesktopServices::State> state_;
};

class FakeLogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    explicit FakeLogindSession(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
    bool lockedHint() const {
        std::lock_guard lock(state_->mutex);
        return state_->lockedHint;
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

// Any user object: its Display property, a (session id, session path) structure that the
// property machinery of exported objects cannot serve.
class FakeLogindUsers : public QDBusVirtualObject {
public:
    // An empty introspection: the object answers only what handleMessage accepts.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Accepts only Properties.Get calls with two arguments whose property is "Display". The
        // interface argument is not checked. Returning false leaves every other message unhandled.
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get") || message.arguments().size() != 2 ||
            message.arguments()[1].toString() != QLatin1String("Display"))
            return false;
        // The structure is built by hand so that the reply carries a string and an object path as
        // a single struct.
        QDBusArgument display;
        display.beginStructure();
        display << QStringLiteral("2") << QDBusObjectPath(DesktopServices::sessionPath());
        display.endStructure();
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(display)))));
        return true;
    }
};

class FakeNetworkManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
public:
    explicit FakeNetworkManager(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
public slots:
    // Only the configured interface name has a device. The path returned is the one the
    // constructor registers FakeWifiDevice under.
    QDBusObjectPath GetDeviceByIpIface(const QString& interface) {
        std::lock_guard lock(state_->mutex);
        if (interface != state_->options.wifiInterface) {
            sendErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"),
                           QStringLiteral("no such device"));
            return {};
        }
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/NetworkManager/Devices/3"));
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

class FakeWifiDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device.Wireless")
    Q_PROPERTY(QDBusObjectPath ActiveAccessPoint READ activeAccessPoint)
public:
    explicit FakeWifiDevice(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
    // "/" is the path for no access point, used when wifiSSID is empty.
    QDBusObjectPath activeAccessPoint() const {
        std::lock_guard lock(state_->mutex);
        return QDBusObjectPath(state_->options.wifiSSID
                                   ? QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/7")
                                   : QStringLiteral("/"));
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

class FakeAccessPoint : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.AccessPoint")
    Q_PROPERTY(QByteArray Ssid READ ssid)
public:
    explicit FakeAccessPoint(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
    QByteArray ssid() const {
        std::lock_guard lock(state_->mutex);
        return state_->options.wifiSSID.value_or(QByteArray());
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

// One client inhibitor of the session manager, as an object of its own.
class FakeSessionInhibitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager.Inhibitor")
public:
    // Parented to the session manager, so these objects are deleted along with it.
    FakeSessionInhibitor(QString app, uint flags, QObject* parent)
        : QObject(parent), app_(std::move(app)), flags_(flags) {}
public slots:
    QString GetAppId() { return app_; }
    uint GetFlags() { return flags_; }

private:
    QString app_;
    uint flags_;
};

class FakeSessionManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    explicit FakeSessionManager(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
public slots:
    // The second argument is ignored. The per-cookie object can be registered only when the call
    // came over D-Bus, since connection() needs that context.
    uint Inhibit(const QString& appID, uint, const QString& reason, uint flags) {
        std::lock_guard lock(state_->mutex);
        const quint32 cookie = state_->nextCookie++;
        state_->sessionCookies.push_back({cookie, appID, reason, flags, false});
        if (calledFromDBus())
            connection().registerObject(pathOf(cookie),
                                        new FakeSessionInhibitor(appID, flags, this),
                                        QDBusConnection::ExportAllSlots);
        return cookie;
    }
    // Only the first release of a cookie counts; unknown or already released cookies are ignored.
    void Uninhibit(uint cookie) {
        std::lock_guard lock(state_->mutex);
        for (auto& c : state_->sessionCookies)
            if (c.cookie == cookie && !c.released) {
                c.released = true;
                if (calledFromDBus()) connection().unregisterObject(pathOf(cookie));
            }
    }
    // Returns object paths for the unreleased cookies only, in the order they were taken.
    QList<QDBusObjectPath> GetInhibitors() {
        std::lock_guard lock(state_->mutex);
        QList<QDBusObjectPath> out;
        for (const auto& c : state_->sessionCookies)
            if (!c.released) out.push_back(QDBusObjectPath(pathOf(c.cookie)));
        return out;
    }

private:
    static QString pathOf(quint32 cookie) {
        return QStringLiteral("/org/gnome/SessionManager/Inhibitor%1").arg(cookie);
    }

    std::shared_ptr<DesktopServices::State> state_;
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
public slots:
    uint Inhibit(const QString& app, const QString& reason) {
        std::lock_guard lock(state_->mutex);
        const quint32 cookie = state_->nextCookie++;
        state_->screenCookies.push_back({cookie, app, reason, 0, false});
        return cookie;
    }
    bool GetActive() {
        std::lock_guard lock(state_->mutex);
        return state_->screenSaverActive;
    }
    // Marks matching cookies released; repeated calls do no harm because no object was exported.
    void UnInhibit(uint cookie) {
        std::lock_guard lock(state_->mutex);
        for (auto& c : state_->screenCookies)
            if (c.cookie == cookie) c.released = true;
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

class FakePowerManagement : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PowerManagement.Inhibit")
public:
    explicit FakePowerManagement(std::shared_ptr<DesktopServices::State> s)
        : state_(std::move(s)) {}
public slots:
    uint Inhibit(const QString& app, const QString& reason) {
        std::lock_guard lock(state_->mutex);
        const quint32 cookie = state_->nextCookie++;
        state_->powerCookies.push_back({cookie, app, reason, 0, false});
        return cookie;
    }
    void UnInhibit(uint cookie) {
        std::lock_guard lock(state_->mutex);
        for (auto& c : state_->powerCookies)
            if (c.cookie == cookie) c.released = true;
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
public slots:
    QStringList GetCapabilities() {
        std::lock_guard lock(state_->mutex);
        ++state_->capabilityQueries;
        return state_->options.capabilities;
    }
    // The id returned is the count of notifications so far, so the first is 1. The replaced id,
    // icon, actions, hints and timeout are ignored.
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        std::lock_guard lock(state_->mutex);
        state_->notifications.push_back({app, summary, body});
        return uint(state_->notifications.size());
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

// The desktop portal's settings, as far as the colour scheme goes. "Read" wraps the value in a
// second variant, as the real portal does.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortalSettings(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
public slots:
    // Exactly one namespace and key are known. Any other request, or an unset colorScheme, gets a
    // NotFound error.
    QDBusVariant Read(const QString& ns, const QString& key) {
        std::lock_guard lock(state_->mutex);
        if (ns != QStringLiteral("org.freedesktop.appearance") ||
            key != QStringLiteral("color-scheme") || !state_->options.colorScheme) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such setting"));
            return {};
        }
        const QDBusVariant inner(QVariant::fromValue(*state_->options.colorScheme));
        // The value is wrapped twice: once for the setting itself and once for the reply's
        // variant.
        return QDBusVariant(QVariant::fromValue(inner));
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

class FakeFileManager1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FakeFileManager1(std::shared_ptr<DesktopServices::State> s) : state_(std::move(s)) {}
public slots:
    void ShowItems(const QStringList& uris, const QString&) {
        std::lock_guard lock(state_->mutex);
        state_->shownItems.push_back(uris);
    }

private:
    std::shared_ptr<DesktopServices::State> state_;
};

// Connection names are global to the process, so each instance takes a fresh number: the second
// instance uses "test-services-session-2".
std::atomic<int> connectionCounter{0};

} // namespace

// The services' thread, their objects and their two connections.
struct DesktopServices::Host {
    QThread thread;
    QObject* root = nullptr; // lives in `thread`; the services are its children
    // Not a QObject child of root, so the destructor resets it separately after the connections
    // close.
    std::unique_ptr<FakeLogindUsers> users;
    QString sessionName, systemName;
};

DesktopServices::DesktopServices(const QString& sessionAddress, const QString& systemAddress,
                                 Options options)
    : state_(std::make_shared<State>()), host_(std::make_unique<Host>()) {
    state_->options = options;
    state_->lidClosed = options.lidClosed;
    state_->lockedHint = options.lockedHint;
    state_->screenSaverActive = options.screenSaverActive;
    const int n = ++connectionCounter;
    host_->sessionName = QStringLiteral("test-services-session-%1").arg(n);
    host_->systemName = QStringLiteral("test-services-system-%1").arg(n);
    // root is moved to the thread before the thread starts, so lambdas invoked on root run on the
    // service thread and the service objects created there live there.
    host_->root = new QObject;
    host_->root->moveToThread(&host_->thread);
    host_->thread.start();

    // Registered before any service can be called, so ListInhibitors can marshal its list.
    qDBusRegisterMetaType<ListedInhibitor>();
    qDBusRegisterMetaType<QList<ListedInhibitor>>();
    bool ok = true;
    // The blocking connection makes the constructor wait until the lambda finishes, which keeps
    // the locals it captures by reference (ok, options, the addresses) valid.
    QMetaObject::invokeMethod(
        host_->root,
        [&] {
            // connectToBus returns the existing connection when the name is already open, so every
            // service on a bus shares one connection. The object is parented to root so that
            // deleting root deletes it.
            const auto serve = [&](const QString& address, const QString& name, QObject* object,
                                   const QString& service, const QString& path) {
                QDBusConnection bus = QDBusConnection::connectToBus(address, name);
                if (!bus.isConnected()) return false;
                object->setParent(host_->root);
                // The service name is claimed only after the object is registered, so a client
                // that sees the name can already reach the object.
                return bus.registerObject(path, object, QDBusConnection::ExportAllContents) &&
                       bus.registerService(service);
            };
            if (!systemAddress.isEmpty() && options.logind) {
                ok &= serve(systemAddress, host_->systemName, new FakeLogind(state_),
                            QStringLiteral("org.freedesktop.login1"),
                            QStringLiteral("/org/freedesktop/login1"));
                // Looks up the connection that serve opened by name. If serve could not connect,
                // the registrations below fail and clear ok.
                QDBusConnection bus(host_->systemName);
                auto* session = new FakeLogindSession(state_);
                session->setParent(host_->root);
                ok &=
                    bus.registerObject(sessionPath(), session, QDBusConnection::ExportAllContents);
                host_->users = std::make_unique<FakeLogindUsers>();
                // SubPath sends every user path below this prefix to the single virtual object.
                ok &= bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1/user"),
                                                host_->users.get(), QDBusConnection::SubPath);
            }
            if (!systemAddress.isEmpty() && options.networkManager) {
                ok &= serve(systemAddress, host_->systemName, new FakeNetworkManager(state_),
                            QStringLiteral("org.freedesktop.NetworkManager"),
                            QStringLiteral("/org/freedesktop/NetworkManager"));
                QDBusConnection bus(host_->systemName);
                auto* device = new FakeWifiDevice(state_);
                device->setParent(host_->root);
                ok &=
                    bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager/Devices/3"),
                                       device, QDBusConnection::ExportAllContents);
                auto* ap = new FakeAccessPoint(state_);
                ap->setParent(host_->root);
                ok &= bus.registerObject(
                    QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/7"), ap,
                    QDBusConnection::ExportAllContents);
            }
            if (!sessionAddress.isEmpty()) {
                if (options.sessionManager)
                    ok &= serve(sessionAddress, host_->sessionName, new FakeSessionManager(state_),
                                QStringLiteral("org.gnome.SessionManager"),
                                QStringLiteral("/org/gnome/SessionManager"));
                if (options.screenSaver)
                    ok &= serve(sessionAddress, host_->sessionName, new FakeScreenSaver(state_),
                                QStringLiteral("org.freedesktop.ScreenSaver"),
                                QStringLiteral("/org/freedesktop/ScreenSaver"));
                if (options.powerManagement)
                    ok &= serve(sessionAddress, host_->sessionName, new FakePowerManagement(state_),
                                QStringLiteral("org.freedesktop.PowerManagement"),
                                QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"));
                if (options.notifications)
                    ok &= serve(sessionAddress, host_->sessionName, new FakeNotifications(state_),
                                QStringLiteral("org.freedesktop.Notifications"),
                                QStringLiteral("/org/freedesktop/Notifications"));
                if (options.colorScheme)
                    ok &= serve(sessionAddress, host_->sessionName, new FakePortalSettings(state_),
                                QStringLiteral("org.freedesktop.portal.Desktop"),
                                QStringLiteral("/org/freedesktop/portal/desktop"));
                if (options.fileManager)
                    ok &= serve(sessionAddress, host_->sessionName, new FakeFileManager1(state_),
                                QStringLiteral("org.freedesktop.FileManager1"),
                                QStringLiteral("/org/freedesktop/FileManager1"));
            }
        },
        Qt::BlockingQueuedConnection);
    // ready_ is false if any connection or registration failed.
    ready_ = ok;
}

// Closes the connections and deletes the objects on the thread that owns them, and only then stops
// the thread.
DesktopServices::~DesktopServices() {
    QMetaObject::invokeMethod(
        host_->root,
        [&] {
            QDBusConnection::disconnectFromBus(host_->sessionName);
            QDBusConnection::disconnectFromBus(host_->systemName);
            delete host_->root;
            host_->root = nullptr;
            // Reset after the connections close, so no message can reach the virtual object once
            // it is freed.
            host_->users.reset();
        },
        Qt::BlockingQueuedConnection);
    host_->thread.quit();
    host_->thread.wait();
}

bool DesktopServices::ready() const {
    return ready_;
}

// Refreshes each open flag while copying, so a copy taken after a caller let go already shows the
// inhibitor closed.
std::vector<DesktopServices::Inhibitor> DesktopServices::logindInhibitors() const {
    std::lock_guard lock(state_->mutex);
    std::vector<Inhibitor> out;
    for (State::Held& h : state_->inhibitors) {
        stillOpen(h.info, h.readEnd);
        out.push_back(h.info);
    }
    return out;
}

void DesktopServices::addListedInhibitor(const Inhibitor& inhibitor) {
    std::lock_guard lock(state_->mutex);
    state_->listed.push_back(inhibitor);
}

// Counts open inhibitors with a matching what: two "sleep" inhibitors, one of them closed, give 1.
int DesktopServices::openLogindInhibitors(const QString& what) const {
    int n = 0;
    for (const Inhibitor& i : logindInhibitors())
        n += i.open && i.what == what;
    return n;
}

// Returns a copy taken under the lock, including released cookies.
std::vector<DesktopServices::Cookie> DesktopServices::sessionManagerInhibits() const {
    std::lock_guard lock(state_->mutex);
    return state_->sessionCookies;
}

std::vector<DesktopServices::Cookie> DesktopServices::screenSaverInhibits() const {
    std::lock_guard lock(state_->mutex);
    return state_->screenCookies;
}

std::vector<DesktopServices::Cookie> DesktopServices::powerManagementInhibits() const {
    std::lock_guard lock(state_->mutex);
    return state_->powerCookies;
}

std::vector<DesktopServices::Notification> DesktopServices::notifications() const {
    std::lock_guard lock(state_->mutex);
    return state_->notifications;
}

int DesktopServices::capabilityQueries() const {
    std::lock_guard lock(state_->mutex);
    return state_->capabilityQueries;
}

void DesktopServices::setLidClosed(bool closed) {
    std::lock_guard lock(state_->mutex);
    state_->lidClosed = closed;
}

// Stores the value first, so a Read prompted by the signal already sees it, then emits
// SettingChanged from the service thread.
void DesktopServices::setColorScheme(uint value) {
    {
        std::lock_guard lock(state_->mutex);
        state_->options.colorScheme = value;
    }
    QMetaObject::invokeMethod(
        host_->root,
        [&] {
            QDBusMessage signal =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.freedesktop.portal.Settings"),
                                           QStringLiteral("SettingChanged"));
            signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                   << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
            QDBusConnection(host_->sessionName).send(signal);
        },
        Qt::BlockingQueuedConnection);
}

std::vector<QStringList> DesktopServices::shownItems() const {
    std::lock_guard lock(state_->mutex);
    return state_->shownItems;
}

QString DesktopServices::sessionPath() {
    return QStringLiteral("/org/freedesktop/login1/session/_32");
}

// PropertiesChanged carries the interface, a map of the changed values and an empty list of
// invalidated properties.
void DesktopServices::setLockedHint(bool locked) {
    {
        std::lock_guard lock(state_->mutex);
        state_->lockedHint = locked;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(sessionPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.freedesktop.login1.Session")
           << QVariantMap{{QStringLiteral("LockedHint"), locked}} << QStringList();
    QDBusConnection(host_->systemName).send(signal);
}

// Changes no state; only the signal is sent.
void DesktopServices::announceSleep(bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    QDBusConnection(host_->systemName).send(signal);
}

// Stores the state before ActiveChanged goes out, so GetActive agrees with the signal.
void DesktopServices::setScreenSaverActive(bool active) {
    {
        std::lock_guard lock(state_->mutex);
        state_->screenSaverActive = active;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
    signal << active;
    QDBusConnection(host_->sessionName).send(signal);
}

#include "DesktopServices.moc"
