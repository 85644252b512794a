#pragma once
#include "platform/linux/DBusLink.h"
#include "platform/PowerControl.h"

#include <map>
#include <mutex>

namespace platform {

// Sleep holds over D-Bus.
// - System hold: the session manager's suspend inhibitor (org.gnome.SessionManager, flag 4)
//   where a session manager answers, else a systemd-logind "sleep" inhibitor in "block" mode,
//   kept as the file descriptor logind hands back and closed to release it.
// - Display hold: org.freedesktop.ScreenSaver.Inhibit.
// - Lid-closed mode: a logind "handle-lid-switch" inhibitor. It needs no administrator rule, so
//   there is nothing to install or remove; the mode can be had whenever logind answers.
// - Lid state: logind's LidClosed property.
// With no bus or no service every hold fails as a value; nothing here throws or crashes.
class LinuxPowerControl : public PowerControl {
public:
    // Empty addresses mean the user's session bus and the system bus.
    explicit LinuxPowerControl(QString sessionBusAddress = {}, QString systemBusAddress = {});
    ~LinuxPowerControl() override;

    HoldID createSystemHold(const QString& name) override;
    HoldID createDisplayHold(const QString& name) override;
    void releaseHold(HoldID id) override;
    bool switchLidClosedMode(bool on) override;
    bool lidSetupInstalled() override;
    bool installLidSetup() override;
    void removeLidSetup() override;
    std::optional<bool> lidClosed() override;

private:
    enum class Via { sessionManager, logind, screenSaver };
    struct Hold {
        Via via;
        quint32 cookie = 0; // session manager and screen saver
        int fd = -1;        // logind
    };

    // A logind inhibitor in "block" mode as a descriptor of our own; -1 when refused.
    int logindInhibit(const QString& what, const QString& why);
    bool logindAnswers();
    HoldID remember(const Hold& hold);
    void release(const Hold& hold);

    DBusLink session_;
    DBusLink system_;
    std::mutex mutex_;
    std::map<HoldID, Hold> holds_;
    HoldID nextID_ = 1;
    int lidFd_ = -1;
};

} // namespace platform
