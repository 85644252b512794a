#pragma once
// Notifications shown on this machine.

#include <QString>

namespace platform {

class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    // Whether a notification service answers; nothing can be shown without one.
    virtual bool available() = 0;
    // Asks for permission to show notifications where the platform wants it asked.
    virtual void requestAuthorization() = 0;
    // Shows a notification at once with this title and plain-text body; failures are ignored.
    virtual void post(const QString& title, const QString& body) = 0;

    static LocalNotifications& current();
    static void install(LocalNotifications* notifications); // nullptr restores the real one
};

} // namespace platform
