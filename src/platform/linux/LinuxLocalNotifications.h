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
    void requestAuthorization() override;
    void post(const QString& title, const QString& body) override;

private:
    // The server's capabilities, asked once they are first needed; absent while it does not
    // answer.
    std::optional<QStringList> capabilities();

    DBusLink bus_;
    std::mutex mutex_;
    std::optional<QStringList> capabilities_;
};

} // namespace platform
