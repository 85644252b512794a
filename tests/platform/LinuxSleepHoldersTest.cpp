// Other programs' sleep holds from a logind stand-in on a private bus.

#include "platform/linux/LinuxSleepHolders.h"
#include "platform/Bundle.h"
#include "platform/linux/DBusLink.h"
#include "platform/linux/LinuxPowerControl.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::LinuxSleepHolders;

namespace {
// The list read now, as a worker thread gets it (on the main thread it comes from a reading in
// the background).
std::vector<int32_t> readNow(LinuxSleepHolders& holders) {
    return std::async(std::launch::async, [&] { return holders.holders(); }).get();
}
} // namespace

namespace {

class SleepHoldersOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session.running() || !system.running())
            GTEST_SKIP() << "no private D-Bus daemon: "
                         << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
    }
    std::unique_ptr<DesktopServices> serve(DesktopServices::Options options = {}) {
        auto s = std::make_unique<DesktopServices>(session.address(), system.address(), options);
        EXPECT_TRUE(s->ready());
        return s;
    }
    static DesktopServices::Inhibitor other(const char* what, const char* mode, quint32 pid) {
        DesktopServices::Inhibitor i;
        i.what = QString::fromLatin1(what);
        i.who = QStringLiteral("someone");
        i.why = QStringLiteral("working");
        i.mode = QString::fromLatin1(mode);
        i.uid = quint32(::getuid());
        i.pid = pid;
        return i;
    }
    PrivateBus session;
    PrivateBus system;
};

} // namespace

TEST(LinuxSleepHolders, OnlyBlockingSleepOrIdleInhibitorsKeepAwake) {
    struct Case {
        const char* what;
        const char* mode;
        bool keepsAwake;
    };
    const std::vector<Case> cases = {
        {"sleep", "block", true},
        {"idle", "block", true},
        {"shutdown:sleep", "block", true},
        {"handle-lid-switch:idle", "block", true},
        {"sleep", "delay", false}, // only postpones sleep for a moment
        {"sleep", "block-weak", false},
        {"handle-lid-switch", "block", false},
        {"handle-power-key:handle-suspend-key", "block", false},
        {"shutdown", "block", false},
        {"sleepy", "block", false}, // whole words only
        {"", "block", false},
    };
    for (const Case& c : cases) {
        LinuxSleepHolders::Inhibitor i;
        i.what = QString::fromLatin1(c.what);
        i.mode = QString::fromLatin1(c.mode);
        EXPECT_EQ(LinuxSleepHolders::keepsAwake(i), c.keepsAwake) << c.what << " " << c.mode;
    }
}

TEST_F(SleepHoldersOnBus, ListsOtherProgramsBlockingHoldsOnceAndNeverOurOwn) {
    auto services = serve();
    platform::LinuxPowerControl power(session.address(), system.address());
    // Our own holds: a sleep hold through logind (no session manager here) and the lid mode.
    ASSERT_NE(power.createSystemHold(QStringLiteral("Tolvenor: agents")), 0u);
    ASSERT_TRUE(power.switchLidClosedMode(true));

    services->addListedInhibitor(other("sleep", "block", 4001));
    services->addListedInhibitor(other("sleep", "delay", 4002));
    services->addListedInhibitor(other("handle-lid-switch", "block", 4003));
    services->addListedInhibitor(other("idle", "block", 4004));
    services->addListedInhibitor(other("shutdown:sleep", "block", 4001)); // same holder again
    services->addListedInhibitor(other("shutdown", "block", 4005));
    services->addListedInhibitor(other("sleep", "block", 0)); // no pid to name

    LinuxSleepHolders holders(session.address(), system.address());
    // The main thread never waits for logind: it gets the last reading at once, and the new
    // list once the reading in the background is back.
    EXPECT_TRUE(waitUntil([&] { return holders.holders() == std::vector<int32_t>{4001, 4004}; }));
    EXPECT_EQ(readNow(holders), (std::vector<int32_t>{4001, 4004}));

    // The stand-in really lists our hold under our pid; it is left out for that reason alone.
    bool ownListed = false;
    for (const auto& i : services->logindInhibitors())
        ownListed |= i.open && i.what == QStringLiteral("sleep") && i.pid == quint32(::getpid());
    EXPECT_TRUE(ownListed);
}

TEST_F(SleepHoldersOnBus, OurHoldKeptBySessionManagerIsNotMirroredButOthersAre) {
    DesktopServices::Options options;
    options.sessionManager = true;
    options.sessionManagerTakesLogind = true;
    auto services = serve(options);
    // Here the stand-in session manager runs in this very process; the backend is told that
    // "we" are another process, so that only the session-manager rule can leave its hold out.
    const int32_t notUs = int32_t(::getpid()) + 100000;
    LinuxSleepHolders holders(session.address(), system.address(), notUs);

    platform::LinuxPowerControl power(session.address(), system.address());
    const auto ours = power.createSystemHold(QStringLiteral("Tolvenor: agents"));
    ASSERT_NE(ours, 0u);
    ASSERT_EQ(services->sessionManagerInhibits().size(), 1u); // went through the session manager
    ASSERT_EQ(services->sessionManagerInhibits()[0].app, Bundle::identifier());
    EXPECT_TRUE(readNow(holders).empty());

    // A video player inhibits suspend through the session manager too: now its hold stands
    // for someone else as well.
    platform::DBusLink player(QDBusConnection::SessionBus, session.address());
    const QDBusMessage reply = player.call(
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
        QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"),
        {QStringLiteral("org.example.Player"), quint32(0), QStringLiteral("Playing"), quint32(4)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(readNow(holders), (std::vector<int32_t>{int32_t(::getpid())}));

    // The player lets go; only our own is left behind the session manager's hold.
    player.call(QStringLiteral("org.gnome.SessionManager"),
                QStringLiteral("/org/gnome/SessionManager"),
                QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"),
                {reply.arguments().constFirst()});
    EXPECT_TRUE(readNow(holders).empty());

    power.releaseHold(ours);
}

TEST(LinuxSleepHoldersNoBus, EmptyWithoutABusOrWithoutLogind) {
    PrivateBus notStarted(/*startNow=*/false);
    LinuxSleepHolders noBus(notStarted.address(), notStarted.address());
    EXPECT_TRUE(readNow(noBus).empty());

    PrivateBus system;
    if (!system.running()) GTEST_SKIP() << system.error().toStdString();
    LinuxSleepHolders noLogind(QString(), system.address());
    EXPECT_TRUE(readNow(noLogind).empty());
}
