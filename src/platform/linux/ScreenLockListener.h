#pragma once
#include <functional>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// Receives the lock notices of logind's session object or of the screen saver and hands each
// new state to a callback, in the thread the listener lives in.
class ScreenLockListener : public QObject {
    Q_OBJECT
public:
    explicit ScreenLockListener(std::function<void(bool)> onChange)
        : onChange_(std::move(onChange)) {}

public slots:
    // org.freedesktop.DBus.Properties.PropertiesChanged of a logind session.
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    // org.freedesktop.ScreenSaver.ActiveChanged.
    void activeChanged(bool active) {
        if (onChange_) onChange_(active);
    }

private:
    std::function<void(bool)> onChange_;
};

} // namespace platform
