#pragma once
#include "platform/linux/DBusLink.h"
#include "platform/OffMainThread.h"
#include "platform/PowerControl.h"

#include <QDBusMessage>

#include <map>
#include <memory>
#include <mutex>

namespace platform {

// Sleep holds over D-Bus.
// - System hold: the first of these that grants it, as desktop download managers do:
//   the session manager's suspend inhibitor (org.gnome.SessionManager, flag 4: GNOME);
//   the freedesktop power-management inhibit service (org.freedesktop.PowerManagement.Inhibit:
//   KDE Plasma, Xfce, LXQt), which holds back automatic sleep only;
//   a systemd-logind "sleep" inhibitor in "block" mode, kept as the file descriptor logind
//   hands back and closed to release it (this one also holds back a suspend asked for by hand).
// - Display hold: org.freedesktop.ScreenSaver.Inhibit.
// - Lid-closed mode: a logind "handle-lid-switch" inhibitor. It needs no administrator rule, so
//   there is nothing to install or remove; the mode can be had when logind grants one.
// - Lid state: logind's LidClosed property, read in the background (see `lidClosed()`).
// - Resume notices: logind's PrepareForSleep signal.
// The hold calls wait for their answers (up to DBusLink's time limit each): callers keep them
// off the main thread. With no bus or no service every hold fails as a value; nothing here
// throws or crashes.
class LinuxPowerControl : public PowerControl {
public:
    // Empty addresses mean the user's session bus and the system bus.
    explicit LinuxPowerControl(QString sessionBusAddress = {}, QString systemBusAddress = {});
    ~LinuxPowerControl() override;

    Grant takeSystemHold(const QString& name) override;
    Grant takeDisplayHold(const QString& name) override;
    HoldID createSystemHold(const QString& name) override { return takeSystemHold(name).id; }
    HoldID createDisplayHold(const QString& name) override { return takeDisplayHold(name).id; }
    void releaseHold(HoldID id) override;
    bool switchLidClosedMode(bool on) override;
    bool lidClosedModeAvailable() override;
    LidAnswer probeLidClosedMode() override;
    bool lidSetupInstalled() override;
    bool installLidSetup() override;
    void removeLidSetup() override;
    // On the main thread: the last reading (absent before the first one is back), with a new
    // reading started in the background; elsewhere read at once.
    std::optional<bool> lidClosed() override;
    std::unique_ptr<Subscription> followResume(std::function<void()> onResume) override;

    // Why logind's answer to an inhibitor request grants none, in words for the person.
    static QString lidRefusal(const QDBusMessage& reply);

private:
    enum class Via { sessionManager, powerManagement, logind, screenSaver };
    struct Hold {
        Via via;
        quint32 cookie = 0; // session manager, power management and screen saver
        int fd = -1;        // logind
    };

    // A logind inhibitor in "block" mode as a descriptor of our own; -1 when refused, with the
    // reason in `whyNot`.
    int logindInhibit(const QString& what, const QString& why, QString* whyNot = nullptr);
    HoldID remember(const Hold& hold);
    void release(const Hold& hold);

    std::shared_ptr<DBusLink> session_;
    std::shared_ptr<DBusLink> system_;
    std::mutex mutex_;
    std::map<HoldID, Hold> holds_;
    HoldID nextID_ = 1;
    int lidFd_ = -1;
    OffMainThread::Reading<std::optional<bool>> lidState_;
};

} // namespace platform
