#pragma once
// Small stand-ins for the desktop services the D-Bus backends talk to, served on private buses
// from a thread of their own (so that a blocking call from the test's thread is answered):
// logind on the "system" bus; the session manager, the screen saver and the notification
// server on the "session" bus. Each records what it was asked.

#include <memory>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

class DesktopServices {
public:
    struct Options {
        bool logind = true;
        bool sessionManager = false;
        bool screenSaver = true;
        // The freedesktop power-management inhibit service (KDE Plasma, Xfce, LXQt).
        bool powerManagement = false;
        bool notifications = true;
        QStringList capabilities{QStringLiteral("body")};
        bool lidClosed = false;
        bool refuseInhibitors = false; // logind answers every Inhibit with an error
        // logind's session: GetSessionByPID answers with it (else only the user's display
        // session leads there), and its LockedHint.
        bool sessionOfPID = true;
        bool lockedHint = false;
        bool screenSaverActive = false; // the screen saver's GetActive
        // NetworkManager on the "system" bus with one Wi-Fi device; without an SSID the device
        // has joined no network.
        bool networkManager = false;
        QString wifiInterface = QStringLiteral("wlan0");
        std::optional<QByteArray> wifiSSID;
        // The session manager holds a logind "sleep" inhibitor of its own, under its own pid,
        // while any client holds a suspend inhibitor with it (as GNOME's does).
        bool sessionManagerTakesLogind = false;
        // The desktop portal's "color-scheme" setting; no portal when absent.
        std::optional<uint> colorScheme;
        // A file manager on the session bus (org.freedesktop.FileManager1).
        bool fileManager = false;
    };

    // Empty addresses leave that bus without services.
    DesktopServices(const QString& sessionAddress, const QString& systemAddress, Options options);
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // Every requested service is registered on its bus.
    bool ready() const;

    struct Inhibitor {
        QString what, who, why, mode;
        bool open = false;   // false once every copy of the handed-out descriptor is closed
        int serviceEnd = -1; // the service's own end of the pipe, in this process
        // The caller's user and process, as logind lists them.
        quint32 uid = 0, pid = 0;
    };
    std::vector<Inhibitor> logindInhibitors() const;
    // An inhibitor of another program, listed by logind's ListInhibitors as given.
    void addListedInhibitor(const Inhibitor& inhibitor);
    int openLogindInhibitors(const QString& what) const;

    struct Cookie {
        quint32 cookie = 0;
        QString app, reason;
        quint32 flags = 0;
        bool released = false;
    };
    std::vector<Cookie> sessionManagerInhibits() const;
    std::vector<Cookie> screenSaverInhibits() const;
    std::vector<Cookie> powerManagementInhibits() const;

    struct Notification {
        QString app, summary, body;
    };
    std::vector<Notification> notifications() const;
    int capabilityQueries() const;

    void setLidClosed(bool closed);
    // The portal's "color-scheme" changes, and the portal announces it with SettingChanged.
    void setColorScheme(uint value);

    // The addresses of every ShowItems call of the file manager, one list per call.
    std::vector<QStringList> shownItems() const;
    // The object path of logind's one session.
    static QString sessionPath();
    // Sets the session's LockedHint and announces it with PropertiesChanged.
    void setLockedHint(bool locked);
    // logind's PrepareForSleep: true just before the machine sleeps, false once it is up again.
    void announceSleep(bool sleeping);
    // Sets the screen saver's state and announces it with ActiveChanged.
    void setScreenSaverActive(bool active);

    struct State;

private:
    struct Host;
    std::shared_ptr<State> state_;
    std::unique_ptr<Host> host_;
    bool ready_ = false;
};
