#pragma once
// Notifications shown on this machine.

#include <functional>
#include <memory>
#include <QObject>
#include <QString>

namespace platform {

class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;

    // Whether a notification service answers; nothing can be shown without one. May wait for
    // the answer.
    virtual bool available() = 0;
    // The same question without waiting: `answer` runs on the calling thread, at once or once
    // the service has answered (or failed to).
    virtual void probe(std::function<void(bool available)> answer) { answer(available()); }
    // Runs `changed` on the calling thread whenever a notification service starts or goes away,
    // for as long as the returned object lives; none where nothing can be watched.
    virtual std::unique_ptr<QObject> watchService(std::function<void()> changed)
    {
        (void)changed;
        return nullptr;
    }
    // Asks for permission to show notifications where the platform wants it asked.
    virtual void requestAuthorization() = 0;
    // Shows a notification at once with this title and plain-text body; failures are ignored.
    virtual void post(const QString& title, const QString& body) = 0;

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static LocalNotifications& current();
    static void install(LocalNotifications* notifications); // nullptr restores the real one
};

} // namespace platform
