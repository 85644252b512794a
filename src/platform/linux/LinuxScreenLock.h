#pragma once
#include "platform/linux/DBusLink.h"
#include "platform/ScreenLock.h"

#include <optional>
#include <QString>
#include <sys/types.h>

namespace platform {

// The lock state from systemd-logind: the LockedHint property of the session this process runs
// in (else of its user's display session, for a program started outside any session), followed
// through the session's PropertiesChanged signal. Without logind, the screen saver's GetActive
// and ActiveChanged on the session bus. Without either, the screen counts as unlocked.
class LinuxScreenLock : public ScreenLock {
public:
    // Empty addresses mean the system bus and the user's session bus; `pid` and `uid` default
    // to this process's own.
    explicit LinuxScreenLock(QString systemBusAddress = {}, QString sessionBusAddress = {},
                             std::optional<pid_t> pid = std::nullopt,
                             std::optional<uid_t> uid = std::nullopt);

    bool locked() override;
    std::unique_ptr<Subscription> follow(std::function<void(bool locked)> onChange) override;

private:
    // The object path of the logind session to follow; absent without logind or a session.
    std::optional<QString> sessionPath();
    std::optional<bool> lockedHint(const QString& session);
    std::optional<bool> screenSaverActive();

    DBusLink system_;
    DBusLink session_;
    pid_t pid_;
    uid_t uid_;
};

} // namespace platform
