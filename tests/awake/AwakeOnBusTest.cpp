// The engine and the notifier over the real D-Bus backends, on private buses with stand-in
// services.

#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "platform/Defaults.h"
#include "platform/linux/LinuxLocalNotifications.h"
#include "platform/linux/LinuxPowerControl.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>

namespace {

// Gives each test its own session and system bus, desktop services served on them, and the Linux
// power and notification backends installed as the process-wide ones.
class AwakeOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Skips rather than fails when either private daemon could not start, reporting both error
        // texts joined by a space.
        if (!session.running() || !system.running())
            GTEST_SKIP() << "no private D-Bus daemon: "
                         << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
        services = std::make_unique<DesktopServices>(session.address(), system.address(),
                                                     DesktopServices::Options{});
        ASSERT_TRUE(services->ready());
        power = std::make_unique<platform::LinuxPowerControl>(session.address(), system.address());
        local = std::make_unique<platform::LinuxLocalNotifications>(session.address());
        // The engines and notifiers built inside the tests reach these backends through the
        // installs; `AwakeEngine` is constructed with only the defaults.
        platform::PowerControl::install(power.get());
        platform::LocalNotifications::install(local.get());
    }
    void TearDown() override {
        // Uninstalled here, before the members below are destroyed, so no installed pointer
        // outlives its backend.
        platform::PowerControl::install(nullptr);
        platform::LocalNotifications::install(nullptr);
    }

    // Declared before the clients: members are destroyed in reverse order, so notifications, power
    // control and services all go before the bus daemons they talk to.
    PrivateBus session;
    PrivateBus system;
    std::unique_ptr<DesktopServices> services;
    std::unique_ptr<platform::LinuxPowerControl> power;
    std::unique_ptr<platform::LinuxLocalNotifications> local;
};

} // namespace

TEST_F(AwakeOnBus, HoldsAreTakenAndReleasedOnTheBus) {
    platform::MemoryDefaults defaults;
    AwakeEngine engine(defaults);
    // logind granted the probe's inhibitor
    EXPECT_TRUE(waitUntil([&] { return engine.lidSupportReady(); }));
    // Keep-screen-on and the lid override add a screen-saver inhibit and a handle-lid-switch
    // inhibitor to the sleep one, so one manual start should give three holds.
    engine.setKeepScreenOn(true);
    engine.setLidOverride(true);
    engine.startManual(std::nullopt);

    // The screen-saver list keeps released entries, so its size counts every inhibit ever taken;
    // the later index checks rely on this.
    ASSERT_TRUE(waitUntil([&] {
        return services->openLogindInhibitors("sleep") == 1 &&
               services->openLogindInhibitors("handle-lid-switch") == 1 &&
               services->screenSaverInhibits().size() == 1u;
    }));
    // The grant reaches the engine on the main thread after the service has answered.
    EXPECT_TRUE(waitUntil([&] { return engine.holdInForce(); }));

    // A thermal block lets all three holds go without ending the manual hold; entry 0 stays in the
    // list, marked released.
    engine.setThermalBlocked(true);
    EXPECT_TRUE(waitUntil([&] {
        return services->openLogindInhibitors("sleep") == 0 &&
               services->openLogindInhibitors("handle-lid-switch") == 0 &&
               services->screenSaverInhibits()[0].released;
    }));

    engine.setThermalBlocked(false); // taken again without a new manual hold
    // Two screen-saver entries now: the released one and the new one. No request may still be in
    // flight before shutdown.
    EXPECT_TRUE(waitUntil([&] {
        return services->openLogindInhibitors("sleep") == 1 &&
               services->screenSaverInhibits().size() == 2u && !engine.requestsInFlight();
    }));

    // Shutdown is called twice to check that a repeated call does not disturb the release; entry 1
    // is the second screen-saver inhibit.
    engine.shutdown();
    engine.shutdown();
    EXPECT_TRUE(waitUntil([&] {
        return services->openLogindInhibitors("sleep") == 0 &&
               services->openLogindInhibitors("handle-lid-switch") == 0 &&
               services->screenSaverInhibits()[1].released;
    }));
}

// The notifier's clock is a lambda reading `now` by reference, so assigning `now` between calls is
// how time moves: the send at t0 shows, the one 60 later is held back, and the guardrail 120 after
// t0 shows and counts it as "+1 more update".
TEST_F(AwakeOnBus, OneNotifyPerAllowedSend) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    QDateTime now = t0;
    Notifier notifier([&] { return now; });
    // Waits until the notifier has found the notification service on the bus; sends before that
    // would not reach it.
    ASSERT_TRUE(waitUntil([&] { return notifier.canUseLocalNotifications(); }));

    notifier.send("one", "first", "finished", false);
    now = t0.addSecs(60);
    notifier.send("two", "too soon", "finished", false);
    now = t0.addSecs(120);
    notifier.guardrailTripped(15);

    ASSERT_TRUE(waitUntil([&] { return services->notifications().size() >= 2; }));
    // A predicate that is never true, with 200 as the limit, turns waitUntil into a fixed pause
    // for late extra notifications.
    waitUntil([] { return false; }, 200); // nothing else arrives
    const auto shown = services->notifications();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].summary, QStringLiteral("one"));
    EXPECT_EQ(shown[1].summary, QStringLiteral("Battery guardrail: 15%"));
    EXPECT_EQ(shown[1].body,
              QStringLiteral("Released the awake hold. This computer will sleep to save "
                             "the battery. (+1 more update in the app)"));
}

// No fixture here: both buses are built unstarted, so the backend gets addresses with no daemon
// behind them.
TEST(AwakeEngineWithoutBus, HoldsFailAsValuesAndAreTakenOnceTheBusIsThere) {
    PrivateBus session(/*startNow=*/false);
    PrivateBus system(/*startNow=*/false);
    platform::LinuxPowerControl power(session.address(), system.address());
    platform::PowerControl::install(&power);
    // The destructor uninstalls the backend on every exit, including a skip or a failed ASSERT.
    struct Restore {
        ~Restore() { platform::PowerControl::install(nullptr); }
    } restore;

    platform::MemoryDefaults defaults;
    AwakeEngine engine(defaults);
    // A single short retry delay keeps the engine asking often enough to take the hold soon after
    // the buses start.
    engine.setRetryDelays({50});
    ASSERT_TRUE(waitUntil([&] { return !engine.requestsInFlight(); }));
    EXPECT_FALSE(engine.lidSupportReady()); // no logind to answer the probe
    EXPECT_EQ(engine.lidSetup(), AwakeEngine::LidSetup::notInstalled);
    EXPECT_FALSE(AwakeEngine::clamshellClosed().has_value());
    engine.setKeepScreenOn(true);
    engine.startManual(std::nullopt);
    // isHolding reports the hold that is wanted, holdInForce the one that was granted; with no bus
    // they differ.
    EXPECT_TRUE(engine.isHolding());
    ASSERT_TRUE(waitUntil([&] { return !engine.requestsInFlight(); }));
    EXPECT_FALSE(engine.holdInForce());

    // The daemons start only after the engine has failed, so only the engine's own retry can take
    // the hold.
    if (!session.start() || !system.start())
        GTEST_SKIP() << "no private D-Bus daemon: "
                     << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
    DesktopServices services(session.address(), system.address(), {});
    ASSERT_TRUE(services.ready());
    // Retried by itself once the bus is there: nothing else changed.
    EXPECT_TRUE(waitUntil([&] {
        return services.openLogindInhibitors("sleep") == 1 &&
               services.screenSaverInhibits().size() == 1u && engine.holdInForce();
    }));
    engine.shutdown();
    EXPECT_TRUE(waitUntil([&] { return services.openLogindInhibitors("sleep") == 0; }));
}

namespace {

// A session manager that takes every Inhibit call and answers only when told to, as a hung
// desktop service would (or never, then the caller's time limit ends the call).
class SilentSessionManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    // A named connection of its own, so the service name below is owned by this object and can be
    // dropped by name in the destructor.
    explicit SilentSessionManager(const QString& address) {
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("silent-session-manager")));
        // Ready only if both the object export and the name registration succeed; ExportAllSlots
        // makes Inhibit and Uninhibit callable over the bus.
        ready_ = bus_->registerObject(QStringLiteral("/org/gnome/SessionManager"), this,
                                      QDBusConnection::ExportAllSlots) &&
                 bus_->registerService(QStringLiteral("org.gnome.SessionManager"));
    }
    ~SilentSessionManager() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-session-manager"));
    }
    bool ready() const { return ready_; }
    // Counts calls still waiting plus calls already answered, so the count does not drop after
    // grant; after one grant and one new call it is 2.
    int asked() const { return int(waiting_.size()) + answered_; }
    QList<uint> uninhibited() const { return uninhibited_; }
    // Answers every waiting call with a cookie.
    void grant(uint cookie) {
        // Each reply carries the cookie as its single out value, and every waiting call gets the
        // same cookie.
        for (const QDBusMessage& m : waiting_)
            bus_->send(m.createReply(QVariantList{cookie}));
        answered_ += int(waiting_.size());
        waiting_.clear();
    }

public slots:
    uint Inhibit(const QString&, uint, const QString&, uint) {
        // With a delayed reply, QtDBus sends nothing for the return value; the stored message is
        // answered later in grant, and the 0 is not sent.
        setDelayedReply(true);
        waiting_.push_back(message());
        return 0;
    }
    // Cookies are kept in arrival order so the test can compare the whole sequence.
    void Uninhibit(uint cookie) { uninhibited_.push_back(cookie); }

private:
    std::unique_ptr<QDBusConnection> bus_;
    bool ready_ = false;
    std::vector<QDBusMessage> waiting_;
    int answered_ = 0;
    QList<uint> uninhibited_;
};

} // namespace

TEST(AwakeEngineOnSilentBus, AskingNeverWaitsAndALateGrantIsGivenBack) {
    PrivateBus session;
    if (!session.running()) GTEST_SKIP() << session.error().toStdString();
    // No system bus is started, so only the session manager can grant a hold.
    PrivateBus noSystem(/*startNow=*/false);
    SilentSessionManager manager(session.address());
    ASSERT_TRUE(manager.ready());
    platform::LinuxPowerControl power(session.address(), noSystem.address());
    platform::PowerControl::install(&power);
    struct Restore {
        ~Restore() { platform::PowerControl::install(nullptr); }
    } restore;
    platform::MemoryDefaults defaults;
    auto engine = std::make_unique<AwakeEngine>(defaults);

    // startManual returns while the manager still holds the reply, which shows the call does not
    // block.
    engine->startManual(std::nullopt);
    // Back before the service answered: the question is still out, nothing shows as held.
    EXPECT_TRUE(engine->requestsInFlight());
    EXPECT_FALSE(engine->holdInForce());
    EXPECT_EQ(AwakeEngine::clamshellClosed(), std::nullopt); // answered at once as well
    ASSERT_TRUE(waitUntil([&] { return manager.asked() == 1; }));

    // The person turns the hold off before the answer comes: the grant goes straight back.
    engine->setDeadline(std::nullopt);
    // Clearing the deadline and the manual hold while the request is out means the cookie 77 that
    // arrives next must be given back, not kept.
    engine->setManualOn(false);
    manager.grant(77);
    ASSERT_TRUE(waitUntil([&] { return !engine->requestsInFlight(); }));
    EXPECT_TRUE(waitUntil([&] { return manager.uninhibited() == QList<uint>{77}; }));
    EXPECT_FALSE(engine->holdInForce());

    // Asked again and granted: now in force.
    engine->startManual(std::nullopt);
    // Reaches 2 because the first call stays counted as answered.
    ASSERT_TRUE(waitUntil([&] { return manager.asked() == 2; }));
    manager.grant(78);
    EXPECT_TRUE(waitUntil([&] { return engine->holdInForce(); }));
    engine->shutdown();
    // Shutdown gives back 78 after the 77 returned earlier, so the list holds both in that order.
    EXPECT_TRUE(waitUntil([&] { return manager.uninhibited() == QList<uint>{77, 78}; }));
}

TEST_F(AwakeOnBus, PowerManagementServiceHoldsWhereThereIsNoSessionManager) {
    DesktopServices::Options options;
    options.powerManagement = true;
    options.screenSaver = options.notifications = false; // the fixture serves those
    // A second services instance on the session bus only, with an empty system address; the
    // fixture's instance still serves logind.
    DesktopServices desktop(session.address(), {}, options);
    ASSERT_TRUE(desktop.ready());
    platform::MemoryDefaults defaults;
    AwakeEngine engine(defaults);
    engine.startManual(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return engine.holdInForce(); }));
    ASSERT_EQ(desktop.powerManagementInhibits().size(), 1u);
    // Zero sleep inhibitors shows the hold was taken through power management alone.
    EXPECT_EQ(services->openLogindInhibitors("sleep"), 0); // logind was not needed
    engine.setManualOn(false);
    EXPECT_TRUE(waitUntil([&] { return desktop.powerManagementInhibits()[0].released; }));
}

TEST_F(AwakeOnBus, ATimedHoldEndsOnResumeWhenItsDeadlinePassedDuringSleep) {
    platform::MemoryDefaults defaults;
    AwakeEngine engine(defaults);
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // The engine's clock reads `now`, so the five-hour jump below passes the 3600 deadline with no
    // real time spent.
    engine.setClock([&] { return now; });
    engine.startManual(3600);
    ASSERT_TRUE(waitUntil([&] { return engine.holdInForce(); }));

    // Sleep and resume are announced around the jump, so the expired deadline is found on resume.
    services->announceSleep(true);
    now = now.addSecs(5 * 3600); // asleep for five hours
    services->announceSleep(false);
    EXPECT_TRUE(waitUntil([&] { return !engine.manualOn(); }));
    EXPECT_TRUE(waitUntil([&] { return services->openLogindInhibitors("sleep") == 0; }));
}

TEST_F(AwakeOnBus, TheLidModeIsReadyOnlyWhenLogindGrantsIt) {
    platform::MemoryDefaults defaults;
    {
        // Scoped so this engine and its probe are gone before the services are replaced.
        AwakeEngine engine(defaults);
        ASSERT_TRUE(waitUntil([&] { return !engine.requestsInFlight(); }));
        EXPECT_TRUE(engine.lidSupportReady());
        // The probe's inhibitor was taken and given back at once.
        EXPECT_EQ(services->openLogindInhibitors("handle-lid-switch"), 0);
        bool probed = false;
        // Scans every inhibitor, released ones included, to prove the probe took one even though
        // none stays open.
        for (const auto& i : services->logindInhibitors())
            probed |= i.what == QStringLiteral("handle-lid-switch");
        EXPECT_TRUE(probed);
    }
    // logind answers, but refuses inhibitors: not ready.
    services.reset();
    DesktopServices::Options refusing;
    refusing.refuseInhibitors = true;
    services = std::make_unique<DesktopServices>(session.address(), system.address(), refusing);
    ASSERT_TRUE(services->ready());
    // A fresh engine probes again, now against a logind that refuses inhibitors.
    AwakeEngine engine(defaults);
    ASSERT_TRUE(waitUntil([&] { return !engine.requestsInFlight(); }));
    EXPECT_FALSE(engine.lidSupportReady());
}

#include "AwakeOnBusTest.moc"
