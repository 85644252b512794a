// The longest stall of the main thread while a hold is asked for and five status snapshots are
// built, with a private session bus whose session manager takes the hold request and never
// answers (and no system bus). The same request made on the main thread, as a blocking call,
// is timed in the same run for comparison: it waits for the bus's time limit.

#include "awake/AwakeEngine.h"
#include "platform/linux/LinuxHostName.h"
#include "platform/linux/LinuxPowerControl.h"
#include "status/StatusBuilder.h"
#include "status/StatusRig.h"
#include "support/PrivateBus.h"

#include "BenchSandbox.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QDBusConnection>
#include <QDBusContext>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

namespace {

// Takes every Inhibit call and never answers it.
class HungSessionManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    explicit HungSessionManager(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("hung-session-manager"))) {
        ready_ = bus_.registerObject(QStringLiteral("/org/gnome/SessionManager"), this,
                                     QDBusConnection::ExportAllSlots) &&
                 bus_.registerService(QStringLiteral("org.gnome.SessionManager"));
    }
    bool ready() const { return ready_; }

public slots:
    uint Inhibit(const QString&, uint, const QString&, uint) {
        setDelayedReply(true);
        return 0;
    }

private:
    QDBusConnection bus_;
    bool ready_ = false;
};

} // namespace

int main(int argc, char** argv) {
    BenchSandbox sandbox;
    QGuiApplication app(argc, argv);
    PrivateBus session;
    if (!session.running()) {
        std::printf("hold-stall: no private D-Bus daemon: %s\n", qPrintable(session.error()));
        return 0;
    }
    PrivateBus noSystem(/*startNow=*/false);
    HungSessionManager manager(session.address());
    if (!manager.ready()) {
        std::printf("hold-stall: the stand-in session manager could not register\n");
        return 1;
    }
    platform::LinuxPowerControl power(session.address(), noSystem.address());
    platform::LinuxHostName hostName(noSystem.address());
    StatusRig rig;
    platform::PowerControl::install(&power);
    platform::HostName::install(&hostName);
    AwakeEngine& engine = *rig.engine;

    // The main thread's longest stretch without getting back to its event loop, and the
    // longest single call made on it.
    qint64 longest = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    const auto timed = [&](const std::function<void()>& call) {
        QElapsedTimer t;
        t.start();
        call();
        longest = std::max(longest, t.elapsed());
    };

    timed([&] { engine.startManual(std::nullopt); });
    for (int i = 0; i < 5; ++i) {
        QTimer::singleShot(200 * (i + 1), [&] {
            timed([&] { (void)StatusBuilder(rig.sources()).statusPayload(); });
        });
    }
    // Until the request has come back (the bus's time limit) and the snapshots are built.
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 1200 || (engine.requestsInFlight() && run.elapsed() < 10'000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    engine.setManualOn(false);

    // The same request as a call that waits for its answer.
    QElapsedTimer blocking;
    blocking.start();
    const auto grant = power.takeSystemHold(QStringLiteral("Tolvenor: bench"));
    const qint64 blockingMs = blocking.elapsed();
    if (grant.id != 0) power.releaseHold(grant.id);

    std::printf("hold-stall: longest main-thread stall %lld ms (goal under 50 ms); the same "
                "request made on the main thread blocks %lld ms (%.0fx)\n",
                static_cast<long long>(longest), static_cast<long long>(blockingMs),
                double(blockingMs) / double(std::max<qint64>(longest, 1)));
    platform::HostName::install(nullptr);
    return 0;
}

#include "HoldStallBench.moc"
