/*
 * Lists the pids of other processes holding logind blocks on sleep or idle. Links::read does the
 * work. It lists logind's inhibitors over the system bus, keeps the blocking sleep or idle ones
 * from other pids, and drops the session manager's pid unless that manager holds keep-awake
 * inhibitors for another application. The Links object sits in a shared_ptr that the OffMainThread
 * reading's function also holds, so the links stay alive while the reading uses them.
 */
#include "platform/linux/LinuxSleepHolders.h"

#include "platform/Bundle.h"

#include <algorithm>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <unistd.h>

namespace platform {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

const QString kSessionManager = QStringLiteral("org.gnome.SessionManager");
const QString kSessionManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString kSessionInhibitor = QStringLiteral("org.gnome.SessionManager.Inhibitor");
// The session manager's inhibitor flags that keep the computer awake: suspend and idle.
constexpr quint32 kKeepsAwakeFlags = 4 | 8;
// A session manager with more client inhibitors than this is not asked about each of them.
constexpr int kMaxSessionInhibitors = 256;

bool isReply(const QDBusMessage& m) {
    return m.type() == QDBusMessage::ReplyMessage && !m.arguments().isEmpty();
}

} // namespace

// A pid of 0 or below stands for this process.
LinuxSleepHolders::Links::Links(QString sessionAddress, QString systemAddress, int32_t pid)
    : session(QDBusConnection::SessionBus, std::move(sessionAddress)),
      system(QDBusConnection::SystemBus, std::move(systemAddress)),
      ownPid(pid > 0 ? pid : int32_t(::getpid())) {}

// The reading's function captures the shared links by value, so it holds its own reference to them
// wherever it runs.
LinuxSleepHolders::LinuxSleepHolders(QString sessionBusAddress, QString systemBusAddress,
                                     int32_t ownPid)
    : links_(std::make_shared<Links>(std::move(sessionBusAddress), std::move(systemBusAddress),
                                     ownPid)),
      reading_([links = links_] { return links->read(); }) {}

std::vector<int32_t> LinuxSleepHolders::holders() {
    return reading_.get();
}

bool LinuxSleepHolders::keepsAwake(const Inhibitor& inhibitor) {
    // Whole items are compared. The mode must be exactly block, and what must list sleep or idle
    // as one of its colon-separated items, so "shutdown:sleep" qualifies while "handle-lid-switch"
    // or a delay mode does not.
    if (inhibitor.mode != QStringLiteral("block")) return false;
    const QStringList what = inhibitor.what.split(u':', Qt::SkipEmptyParts);
    return what.contains(QStringLiteral("sleep")) || what.contains(QStringLiteral("idle"));
}

std::optional<std::vector<LinuxSleepHolders::Inhibitor>>
LinuxSleepHolders::Links::listInhibitors() {
    const QDBusMessage reply =
        system.call(kLogind, kLogindPath, kLogindManager, QStringLiteral("ListInhibitors"), {});
    if (!isReply(reply)) return std::nullopt;
    const QVariant first = reply.arguments().constFirst();
    // The array of structs arrives as a QDBusArgument still to be read.
    if (first.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const QDBusArgument arg = first.value<QDBusArgument>();
    // Anything but the documented shape is read as no list: extracting other types would
    // give made-up values.
    if (arg.currentSignature() != QStringLiteral("a(ssssuu)")) return std::nullopt;
    std::vector<Inhibitor> out;
    arg.beginArray();
    while (!arg.atEnd()) {
        Inhibitor i;
        arg.beginStructure();
        // The fields are read as four strings and then uid and pid, in the order the checked
        // signature lists them.
        arg >> i.what >> i.who >> i.why >> i.mode >> i.uid >> i.pid;
        arg.endStructure();
        out.push_back(std::move(i));
    }
    arg.endArray();
    return out;
}

// Asks the session bus daemon for the pid of the connection that owns the session manager's name.
// Nothing comes back when the name is absent or the pid is not a nonzero unsigned value.
std::optional<int32_t> LinuxSleepHolders::Links::sessionManagerPid() {
    const QDBusMessage reply = session.call(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
        {kSessionManager}, /*autoStart=*/false);
    if (!isReply(reply)) return std::nullopt;
    const QVariant v = reply.arguments().constFirst();
    if (v.typeId() != QMetaType::UInt || v.toUInt() == 0) return std::nullopt;
    return int32_t(v.toUInt());
}

bool LinuxSleepHolders::Links::sessionManagerHoldsForOthers() {
    const QDBusMessage reply =
        session.call(kSessionManager, kSessionManagerPath, kSessionManager,
                     QStringLiteral("GetInhibitors"), {}, /*autoStart=*/false);
    // A failed reply, or one of an unexpected shape, answers no.
    if (!isReply(reply)) return false;
    const QVariant first = reply.arguments().constFirst();
    if (first.userType() != qMetaTypeId<QDBusArgument>() ||
        first.value<QDBusArgument>().currentSignature() != QStringLiteral("ao"))
        return false;
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(first);
    if (paths.size() > kMaxSessionInhibitors) return true; // surely not all ours
    // Inhibitors are told apart by their app id, compared with this application's bundle
    // identifier.
    const QString ours = Bundle::identifier();
    for (const QDBusObjectPath& path : paths) {
        const QDBusMessage flags = session.call(kSessionManager, path.path(), kSessionInhibitor,
                                                QStringLiteral("GetFlags"), {}, false);
        // An inhibitor whose flags cannot be read, or that holds neither suspend nor idle, is
        // skipped.
        if (!isReply(flags) || flags.arguments().constFirst().typeId() != QMetaType::UInt) continue;
        if ((flags.arguments().constFirst().toUInt() & kKeepsAwakeFlags) == 0) continue;
        const QDBusMessage app = session.call(kSessionManager, path.path(), kSessionInhibitor,
                                              QStringLiteral("GetAppId"), {}, false);
        // An unreadable app id is skipped too, so only a readable app id that differs from ours
        // answers yes.
        if (!isReply(app) || app.arguments().constFirst().typeId() != QMetaType::QString) continue;
        if (app.arguments().constFirst().toString() != ours) return true;
    }
    return false;
}

std::vector<int32_t> LinuxSleepHolders::Links::read() {
    const auto inhibitors = listInhibitors();
    // When the inhibitor list cannot be read, the result is empty.
    if (!inhibitors) return {};
    std::vector<int32_t> out;
    for (const Inhibitor& i : *inhibitors) {
        const auto pid = int32_t(i.pid);
        // The unsigned pid is cast to a signed one. Zero and anything that casts negative are
        // skipped, as are this process and inhibitors that do not keep the machine awake.
        if (pid <= 0 || pid == ownPid || !keepsAwake(i)) continue;
        // Each pid appears once, in first-seen order, even when it holds several inhibitors.
        if (std::find(out.begin(), out.end(), pid) == out.end()) out.push_back(pid);
    }
    if (out.empty()) return out;
    // The session manager is asked about only when it is among the holders.
    if (const auto manager = sessionManagerPid()) {
        auto it = std::find(out.begin(), out.end(), *manager);
        // The manager's pid stays only when it holds a keep-awake inhibitor for another program.
        // If sessionManagerPid fails, the manager is kept like any other holder.
        if (it != out.end() && !sessionManagerHoldsForOthers()) out.erase(it);
    }
    return out;
}

} // namespace platform
