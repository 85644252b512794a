#include "platform/linux/LinuxAppearance.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QThread>

namespace platform {
namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
} // namespace

void PortalSchemeListener::settingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 3 || args[0].toString() != kGroup || args[1].toString() != kKey) return;
    if (onValue_) onValue_(args[2]);
}

LinuxAppearance::LinuxAppearance(QString sessionBusAddress)
    : bus_(QDBusConnection::SessionBus, std::move(sessionBusAddress)) {}

LinuxAppearance::~LinuxAppearance() {
    delete listener_;
}

void LinuxAppearance::start() {
    // Signals and answers land on the thread of their receiver: the main thread, where the
    // views ask. Asked from elsewhere, the last value (none yet) is all there is.
    if (started_ || !QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    started_ = true;
    listener_ = new PortalSchemeListener([this](const QVariant& v) { take(v); });
    QDBusConnection connection = bus_.connection();
    if (!connection.isConnected()) return;
    if (!connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"),
                            listener_, SLOT(settingChanged(QDBusMessage))))
        qWarning("appearance: cannot follow the desktop portal's colour-scheme changes");
    // A portal that starts after us (or starts again) announces nothing by itself: it is asked
    // again each time the name gets an owner.
    auto* watcher = new QDBusServiceWatcher(kService, connection,
                                            QDBusServiceWatcher::WatchForRegistration, listener_);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, listener_,
                     [this] { read(); });
    read();
}

void LinuxAppearance::read() {
    QDBusConnection connection = bus_.connection();
    if (!connection.isConnected()) return;
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    message.setArguments({kGroup, kKey});
    // Each read answers in turn; an answer older than the newest read asked is dropped, so a
    // slow first answer never overwrites what a later one (or a signal after it) said.
    const quint64 asked = ++reads_;
    auto* watcher = new QDBusPendingCallWatcher(
        connection.asyncCall(message, DBusLink::kCallTimeoutMs), listener_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, listener_,
                     [this, asked](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         if (asked != reads_) return;
                         const QDBusMessage reply = call->reply();
                         if (reply.type() == QDBusMessage::ReplyMessage &&
                             !reply.arguments().isEmpty())
                             take(reply.arguments().constFirst());
                     });
}

void LinuxAppearance::take(const QVariant& value) {
    const std::optional<bool> dark = fromPortalValue(value);
    if (dark == last_) return;
    last_ = dark;
    // A listener may add listeners; walk a copy.
    const auto listeners = listeners_;
    for (const auto& [context, onChange] : listeners)
        if (context && onChange) onChange();
}

std::optional<bool> LinuxAppearance::prefersDark() {
    start();
    return last_;
}

void LinuxAppearance::notifyChanges(QObject* context, std::function<void()> onChange) {
    if (!context) return;
    std::erase_if(listeners_, [](const auto& l) { return l.first.isNull(); });
    listeners_.emplace_back(context, std::move(onChange));
    start();
}

std::optional<bool> LinuxAppearance::fromPortalValue(const QVariant& value) {
    // "Read" wraps the setting in a second variant; unwrap a few levels, never forever.
    QVariant v = value;
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    if (v.typeId() != QMetaType::UInt) return std::nullopt;
    switch (v.toUInt()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace platform
