#pragma once
// One running copy per person. The first copy owns a name on the session bus; where there is
// no session bus it holds a lock file in the runtime folder and listens on a local socket next
// to it. A later copy finds the first, asks it to show itself, and ends. Main thread.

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
        QString runtimeFolder; // where the lock file and socket go without a bus
    };

    // The program's own place: the bundle's identifier on the session bus, or the runtime
    // folder (XDG_RUNTIME_DIR, else a private folder of this user in the temporary folder).
    static Place standardPlace();

    explicit SingleInstance(Place place = standardPlace(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,   // this copy runs; `showRequested` says when another launch asked for it
        another, // another copy runs and was asked to show itself
    };
    // Takes the place, or asks the copy that has it to show itself. A place that can be
    // neither taken nor reached (no bus, no writable folder) lets this copy run.
    Claim claim();

    // Whether the place was taken on the session bus (else the lock file, or nothing).
    bool onBus() const { return onBus_; }

    static const QString objectPath;

public slots:
    // What a later launch calls on the first copy.
    Q_SCRIPTABLE void Show();

signals:
    void showRequested();

private:
    std::optional<Claim> claimOnBus();
    Claim claimWithLock();

    Place place_;
    std::optional<QDBusConnection> bus_;
    QString busConnectionName_;
    bool onBus_ = false;
    int lockFd_ = -1;
    std::unique_ptr<QLocalServer> server_;
};
