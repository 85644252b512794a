#pragma once
// One private connection to a message bus: made on first use, made again after it dropped, and
// closed with its owner. The address is injectable so that tests can use a bus of their own.

#include <mutex>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace platform {

class DBusLink {
public:
    // An empty address means the bus of `type` (the user's session bus or the system bus).
    DBusLink(QDBusConnection::BusType type, QString address);
    ~DBusLink();
    DBusLink(const DBusLink&) = delete;
    DBusLink& operator=(const DBusLink&) = delete;

    // The connection, connecting first when there is none; may be unconnected.
    QDBusConnection connection();

    // A method call that waits for its answer, at most `kCallTimeoutMs`. An error message when
    // there is no bus or no answer. `autoStart` false keeps the bus from starting the service.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& args, bool autoStart = true);
    // The same call without waiting; its answer is dropped.
    void callNoWait(const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QVariantList& args);

    // A service that hangs must not freeze the program for the bus's default 25 seconds.
    static constexpr int kCallTimeoutMs = 3000;

private:
    QDBusConnection::BusType type_;
    QString address_;
    QString name_;
    std::mutex mutex_; // one (re)connection at a time
};

} // namespace platform
