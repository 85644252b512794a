#pragma once
// A debugging aid for the program's developers: with the user default "debug.panelProbe" on,
// a script can open the panel and switch its tabs by sending signals on the session bus, and
// the program appends timestamped lines about its windows to a log in the temporary folder,
// so the real panel can be opened and measured without anyone clicking. With the default off
// nothing of it is active and nothing is written.
//
// The signals, from any sender on any path, interface "app.tolvenor.probe":
//   dbus-send --session --type=signal / app.tolvenor.probe.open
//   dbus-send --session --type=signal / app.tolvenor.probe.tab string:Developer
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <vector>

class QDBusConnection;
class QDBusMessage;

class PanelProbe : public QObject {
    Q_OBJECT
public:
    // The bus interface the two signals come on; their members are "open" and "tab".
    static const QString interface;
    // The name of the in-process notice that asks the panel for a tab.
    static const QString tabNote;

    // The program's tray item, as the probe sees it: a window of the program that is not a
    // widget of ours. Its class description is the owner's object name.
    struct StatusItem {
        QPointer<QObject> owner;
        std::function<bool()> visible;
        std::function<QRect()> frame;
        QString action; // the name of what a click runs
        std::function<void()> click;
    };

    // The one probe; its `tabNoteArrived` signal is the in-process notice.
    static PanelProbe& instance();

    // "debug.panelProbe" of the standard defaults, read on first use and kept for the life of
    // the process.
    static bool enabled();
    // "tolvenor-probe.log" in the temporary folder.
    static QString logPath();

    // Listens on the session bus for the two signals, once; does nothing when not enabled.
    static void start();
    // The same on another bus (tests use a private one).
    static void start(const QDBusConnection& bus);
    // How many listeners `start()` made: 0, or 2 once started.
    static int observerCount();

    // Appends "<seconds since 1970 modulo 1000, three decimals> <message>" and a line feed to
    // the log, when enabled. The log is opened for appending only, created private to the
    // user, never through a symbolic link, and written only when it is a regular file of the
    // user's own; every failure is ignored.
    static void write(const QString& message);

    // Registers the tray item the "open" signal clicks (replacing any earlier one).
    static void setStatusItem(StatusItem item);

    // A double as its default text: the shortest form that reads back the same, with at least
    // one fractional digit (612 gives "612.0", 0.5 gives "0.5").
    static QString decimal(double value);
    // A window's frame: "(x, y, width, height)", each as `decimal`.
    static QString frame(const QRect& rect);

    // Forgets the read switch and the listeners and writes the log at `logPath` from now on
    // (empty: the usual place). Tests only.
    static void resetForTesting(const QString& logPath = QString());

signals:
    // The probe asks the panel for a tab: `object` is the tab's name as a string, or invalid
    // when the request carried none (or something else).
    void tabNoteArrived(const QVariant& object);

private slots:
    void openRequested(const QDBusMessage& message);
    void tabRequested(const QDBusMessage& message);

private:
    PanelProbe();
    ~PanelProbe() override;
    // One window of the program: its class description (the object name, else the class
    // name), whether it is visible, and its frame.
    struct Window {
        QString name;
        bool visible = false;
        QRect frame;
    };

    void clickStatusItem();
    // Every window of the program, the tray item first.
    std::vector<Window> windows() const;
    // "vis=true" or "vis=false", a space and the frame.
    static QString visibility(const Window& window);
    // Every window as "<class> vis=<visible> <frame>".
    QStringList windowDescriptions() const;
    void reportPanel(double delay);

    std::optional<bool> enabled_;
    std::unique_ptr<QDBusConnection> bus_;
    int observers_ = 0;
    QString logPath_;
    StatusItem statusItem_;
};
