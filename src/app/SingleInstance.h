#pragma once
// One running copy per person. The first copy owns a name on the session bus and holds a lock
// file in the runtime folder, which all of a person's sessions on this computer share (a
// session bus is one session's only). Where there is no session bus it also listens on a local
// socket next to the lock. A later copy in the same session finds the first, asks it to show
// itself, and ends; one in another session of the same person ends with a line saying so.
// Main thread.

#include <memory>
#include <optional>
#include <QDBusConnection>
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tolvenor.Instance")
public:
    struct Place {
        QString busName;       // the session-bus name the first copy owns
        QString busAddress;    // empty: the user's session bus
        QString runtimeFolder; // where the lock file (and, without a bus, the socket) go
        QString configFolder;  // where the lock file goes when the runtime one cannot be had
    };

    // The program's own place: the bundle's identifier on the session bus, the runtime folder
    // (XDG_RUNTIME_DIR, else a private folder of this user in the temporary folder) and the
    // program's configuration folder ($XDG_CONFIG_HOME/Tolvenor).
    static Place standardPlace();

    explicit SingleInstance(Place place = standardPlace(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,     // this copy runs; `showRequested` says when another launch asked for it
        another,   // another copy runs and was asked to show itself
        elsewhere, // another copy runs in another session of this person; not asked anything
    };
    // Takes the place, or asks the copy that has it to show itself. A lock that can be had
    // nowhere (no writable folder, no plain file) lets this copy run, and it says so once on
    // standard error; so does `elsewhere`.
    Claim claim();

    // Whether the place was taken on the session bus.
    bool onBus() const { return onBus_; }
    // The lock file this copy holds; empty when it holds none.
    const QString& lockPath() const { return lockPath_; }

    static const QString objectPath;

public slots:
    // What a later launch calls on the first copy.
    Q_SCRIPTABLE void Show();

signals:
    void showRequested();

private:
    enum class Lock { taken, held, unavailable };
    std::optional<Claim> claimOnBus();
    // Takes the lock in the runtime folder, else in the configuration folder.
    Lock takeLock();
    Lock takeLockAt(const QString& folder, bool make);
    void listenForShow();
    // Without a bus: asks the copy that holds the lock to show itself; `elsewhere` when none
    // answers.
    Claim askToShow();
    void releaseBusName();
    static void say(const QString& line);

    Place place_;
    std::optional<QDBusConnection> bus_;
    QString busConnectionName_;
    bool onBus_ = false;
    int lockFd_ = -1;
    QString lockPath_;
    std::unique_ptr<QLocalServer> server_;
};
