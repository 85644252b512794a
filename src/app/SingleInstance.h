#pragma once
// One running copy per person. The first copy owns a name on the session bus and holds two lock
// files: one in the runtime folder, which all of a person's sessions on this computer share (a
// session bus is one session's only), and one in the configuration folder, named for this
// computer, which every session of the person on this computer shares whatever its runtime
// folder (an ssh login may have another one, or none). The configuration folder's lock is
// named per computer because a network home shares that folder between computers, each of
// which runs its own copy. Where there is no session bus the first copy also listens on a
// local socket next to the runtime lock. A later copy in the same session finds the first,
// asks it to show itself, and ends; one in another session of the same person ends with a line
// saying so. Main thread.

#include <memory>
#include <optional>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tolvenor.Instance")
public:
    struct Place {
        QString busName;       // the session-bus name the first copy owns
        QString busAddress;    // empty: the user's session bus
        QString runtimeFolder; // one lock file (and, without a bus, the socket); empty: none
        QString configFolder;  // the other lock file, named for `machine`
        QString machine;       // this computer's stable identity; empty: the lock is unnamed
    };

    // The program's own place: the bundle's identifier on the session bus, the runtime folder
    // (XDG_RUNTIME_DIR, else a private folder of this user in the temporary folder), the
    // program's configuration folder ($XDG_CONFIG_HOME/Tolvenor) and this person's stable
    // identity for this computer.
    static Place standardPlace();

    explicit SingleInstance(Place place = standardPlace(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,     // this copy runs; `showRequested` says when another launch asked for it
        another,   // another copy runs and was asked to show itself
        elsewhere, // another copy runs in another session of this person; not asked anything
    };
    // Takes the place, or asks the copy that has it to show itself. Whatever sits at a lock
    // file's path that is neither a plain file nor a folder (a link, a FIFO) is removed and a
    // plain file made there; a folder there is said on standard error and that lock counts as
    // one that cannot be had. A lock that can be had nowhere (no writable folder, say) lets
    // this copy run, and it says so once on standard error; so does `elsewhere`.
    Claim claim();

    // Whether the place was taken on the session bus.
    bool onBus() const { return onBus_; }
    // The lock files this copy holds, the runtime folder's first; empty when it holds none.
    const QStringList& lockPaths() const { return lockPaths_; }
    // The name of the lock file in the configuration folder for the computer `machine`.
    static QString configLockName(const QString& machine);

    static const QString objectPath;

public slots:
    // What a later launch calls on the first copy.
    Q_SCRIPTABLE void Show();

signals:
    void showRequested();

private:
    enum class Lock { taken, held, unavailable };
    std::optional<Claim> claimOnBus();
    // Once locked, the file must still be the one at the path (not removed or replaced
    // meanwhile), else the lock is taken again.
    Lock takeLockAt(const QString& folder, const QString& name, bool make);
    void releaseLocks();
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
    std::vector<int> lockFds_;
    QStringList lockPaths_;
    std::unique_ptr<QLocalServer> server_;
};
