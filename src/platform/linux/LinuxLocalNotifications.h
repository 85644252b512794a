#pragma once
#include "platform/linux/DBusLink.h"
#include "platform/LocalNotifications.h"

#include <mutex>
#include <optional>
#include <QStringList>

namespace platform {

// Desktop notifications through org.freedesktop.Notifications on the session bus. A body is
// escaped when the server says it renders markup in bodies, so text from outside (a process
// name, a job title) is shown as written and never read as markup.
class LinuxLocalNotifications : public LocalNotifications {
public:
    // An empty address means the user's session bus.
    explicit LinuxLocalNotifications(QString sessionBusAddress = {});

    bool available() override;
    void probe(std::function<void(bool available)> answer) override;
    std::unique_ptr<QObject> watchService(std::function<void()> changed) override;
    void requestAuthorization() override;
    void post(const QString& title, const QString& body) override;

private:
    // What the last answer of the server said, shared with answers still on their way.
    struct Known {
        std::mutex mutex;
        std::optional<QStringList> capabilities; // absent while it has not answered
        quint64 generation = 0;                  // a newer service makes older answers stale
    };

    // The server's capabilities, asked once they are first needed; absent while it does not
    // answer.
    std::optional<QStringList> capabilities();

    DBusLink bus_;
    std::shared_ptr<Known> known_ = std::make_shared<Known>();
};

} // namespace platform
