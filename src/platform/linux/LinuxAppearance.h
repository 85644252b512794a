#pragma once
// The colour-scheme preference from the desktop portal's settings
// ("org.freedesktop.appearance" "color-scheme": 1 prefers dark, 2 prefers light, 0 states
// nothing), on the session bus: read without waiting once and again whenever the portal's name
// gets a new owner, and followed through the portal's SettingChanged signal, so asking never
// blocks the caller.

#include "platform/Appearance.h"
#include "platform/linux/DBusLink.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <vector>

namespace platform {

// Receives the portal's answers and signals on the main thread.
class PortalSchemeListener : public QObject {
    Q_OBJECT
public:
    explicit PortalSchemeListener(std::function<void(const QVariant&)> onValue)
        : onValue_(std::move(onValue)) {}

public slots:
    // Takes the whole message: a slot typed (QString, QString, QDBusVariant) is matched by the
    // parameter types' registered names, and QDBusVariant's is registered only once something
    // has used it, so in a fresh program the connection silently failed and no signal came.
    void settingChanged(const QDBusMessage& message);

private:
    std::function<void(const QVariant&)> onValue_;
};

class LinuxAppearance : public Appearance {
public:
    // An empty address means the user's session bus.
    explicit LinuxAppearance(QString sessionBusAddress = {});
    ~LinuxAppearance() override;

    std::optional<bool> prefersDark() override;
    void notifyChanges(QObject* context, std::function<void()> onChange) override;

    // The preference of a portal value as it arrived (variants may be nested).
    static std::optional<bool> fromPortalValue(const QVariant& value);

private:
    // Subscribes and sends the one Read, once, on the main thread.
    void start();
    // Asks the portal for the preference without waiting; the answer is taken when it comes.
    void read();
    void take(const QVariant& value);

    DBusLink bus_;
    bool started_ = false;
    quint64 reads_ = 0;
    std::optional<bool> last_;
    PortalSchemeListener* listener_ = nullptr;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners_;
};

} // namespace platform
