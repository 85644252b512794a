/*
 * Tests LinuxPowerControl against fake desktop services on two private buses, one as the session
 * bus and one standing for the system bus. A system hold goes to the session manager when one is
 * on the bus and otherwise becomes a logind sleep inhibitor. A display hold becomes a screen-saver
 * inhibit, and lid-closed mode becomes a handle-lid-switch inhibitor. Two helpers read /proc to
 * check that the process's copy of an inhibitor descriptor is close-on-exec. Other cases cover
 * refusals, a missing logind or bus, retrying once buses appear, and everything being given back
 * when the backend is destroyed.
 */
#include "platform/linux/LinuxPowerControl.h"

#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::LinuxPowerControl;

namespace {

// The reason passed with every hold, which the services record as the "why".
const QString kName = QStringLiteral("Tolvenor: keeping this computer awake");

// A private session bus and a private "system" bus; the test is skipped when dbus-daemon
// cannot be started here.
class PowerControlOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the body from running if either daemon failed, and the message
        // carries both error texts.
        if (!session.running() || !system.running())
            GTEST_SKIP() << "no private D-Bus daemon: "
                         << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
    }
    // EXPECT is used because gtest's ASSERT cannot appear in a function that returns a value.
    std::unique_ptr<DesktopServices> serve(DesktopServices::Options options = {}) {
        auto s = std::make_unique<DesktopServices>(session.address(), system.address(), options);
        EXPECT_TRUE(s->ready());
        return s;
    }
    PrivateBus session;
    PrivateBus system;
};

// Every descriptor of this process that refers to the same pipe as `serviceEnd`, but that end.
std::vector<int> otherEndsOf(int serviceEnd) {
    // The /proc link target names the pipe, so descriptors with equal targets share it.
    const QString target =
        QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(serviceEnd)).symLinkTarget();
    std::vector<int> out;
    for (const QString& name :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        // The service's own end is skipped, so only this process's other copies remain.
        if (fd == serviceEnd) continue;
        if (QFileInfo(QStringLiteral("/proc/self/fd/") + name).symLinkTarget() == target)
            out.push_back(fd);
    }
    return out;
}

bool closeOnExec(int fd) {
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : info.readAll().split('\n'))
        if (line.startsWith("flags:")) return line.mid(6).trimmed().toUInt(nullptr, 8) & 02000000;
    // An unreadable fdinfo file or one with no flags line counts as not close-on-exec.
    return false;
}

} // namespace

TEST_F(PowerControlOnBus, SystemHoldIsALogindSleepInhibitorKeptAsADescriptor) {
    auto services = serve();
    LinuxPowerControl power(session.address(), system.address());

    // Two holds with the same reason get distinct non-zero ids and separate inhibitors; zero would
    // mean failure.
    const auto first = power.createSystemHold(kName);
    const auto second = power.createSystemHold(kName);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    auto inhibitors = services->logindInhibitors();
    ASSERT_EQ(inhibitors.size(), 2u);
    EXPECT_EQ(inhibitors[0].what, QStringLiteral("sleep"));
    EXPECT_EQ(inhibitors[0].who, QStringLiteral("Tolvenor"));
    EXPECT_EQ(inhibitors[0].why, kName);
    EXPECT_EQ(inhibitors[0].mode, QStringLiteral("block"));
    EXPECT_TRUE(inhibitors[0].open);
    // Our copy must not be handed to programs we start, or they would keep the inhibitor.
    waitUntil([&] { return otherEndsOf(inhibitors[0].serviceEnd).size() == 1; }, 2000);
    for (int fd : otherEndsOf(inhibitors[0].serviceEnd))
        EXPECT_TRUE(closeOnExec(fd)) << fd;

    // Releasing one hold closes only its own inhibitor, and the other stays open.
    power.releaseHold(first);
    EXPECT_TRUE(waitUntil([&] { return !services->logindInhibitors()[0].open; }));
    EXPECT_TRUE(services->logindInhibitors()[1].open);
    power.releaseHold(first); // twice: ignored
    power.releaseHold(12345); // unknown: ignored
    power.releaseHold(second);
    EXPECT_TRUE(waitUntil([&] { return services->openLogindInhibitors("sleep") == 0; }));
    // Without a session manager on the bus, no session-manager inhibit was made.
    EXPECT_TRUE(services->sessionManagerInhibits().empty());
}

TEST_F(PowerControlOnBus, SystemHoldAsksTheSessionManagerFirst) {
    DesktopServices::Options options;
    options.sessionManager = true;
    auto services = serve(options);
    LinuxPowerControl power(session.address(), system.address());

    // With a session manager present, the hold is taken there and logind is never asked.
    const auto id = power.createSystemHold(kName);
    ASSERT_NE(id, 0u);
    auto cookies = services->sessionManagerInhibits();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].flags, 4u); // suspend
    EXPECT_EQ(cookies[0].reason, kName);
    EXPECT_TRUE(services->logindInhibitors().empty());

    power.releaseHold(id);
    EXPECT_TRUE(waitUntil([&] { return services->sessionManagerInhibits()[0].released; }));
}

TEST_F(PowerControlOnBus, DisplayHoldIsAScreenSaverInhibit) {
    auto services = serve();
    LinuxPowerControl power(session.address(), system.address());

    // The display hold goes to the screen saver with the app name and reason, and logind is left
    // alone.
    const auto id = power.createDisplayHold(QStringLiteral("Tolvenor: keeping screen on"));
    ASSERT_NE(id, 0u);
    auto cookies = services->screenSaverInhibits();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].app, QStringLiteral("Tolvenor"));
    EXPECT_EQ(cookies[0].reason, QStringLiteral("Tolvenor: keeping screen on"));
    EXPECT_FALSE(cookies[0].released);

    power.releaseHold(id);
    EXPECT_TRUE(waitUntil([&] { return services->screenSaverInhibits()[0].released; }));
    EXPECT_TRUE(services->logindInhibitors().empty());
}

TEST_F(PowerControlOnBus, LidClosedModeIsAHandleLidSwitchInhibitor) {
    auto services = serve();
    LinuxPowerControl power(session.address(), system.address());

    // The check takes an inhibitor and gives it back at once.
    EXPECT_TRUE(power.lidClosedModeAvailable());
    EXPECT_TRUE(
        waitUntil([&] { return services->openLogindInhibitors("handle-lid-switch") == 0; }));
    // The trial inhibitor stays in the fake's list, closed, so the list holds one entry.
    ASSERT_EQ(services->logindInhibitors().size(), 1u);
    EXPECT_TRUE(power.switchLidClosedMode(false)); // nothing held: already off

    // Turning the mode on twice adds only one inhibitor, taking the list from one entry to two.
    EXPECT_TRUE(power.switchLidClosedMode(true));
    EXPECT_TRUE(power.switchLidClosedMode(true)); // already on: not taken twice
    auto inhibitors = services->logindInhibitors();
    ASSERT_EQ(inhibitors.size(), 2u);
    EXPECT_EQ(inhibitors[1].what, QStringLiteral("handle-lid-switch"));
    EXPECT_EQ(inhibitors[1].mode, QStringLiteral("block"));
    EXPECT_TRUE(inhibitors[1].open);
    // While the mode is on, the availability check takes no trial inhibitor, so the list stays at
    // two.
    EXPECT_TRUE(power.lidClosedModeAvailable()); // in force: nothing more is taken
    EXPECT_EQ(services->logindInhibitors().size(), 2u);

    EXPECT_TRUE(power.switchLidClosedMode(false));
    EXPECT_TRUE(
        waitUntil([&] { return services->openLogindInhibitors("handle-lid-switch") == 0; }));

    EXPECT_FALSE(power.lidSetupInstalled()); // nothing to install on this platform
    // Installing still reports success even though nothing is installed.
    EXPECT_TRUE(power.installLidSetup());
    // On the main thread the lid state comes from a reading in the background.
    EXPECT_TRUE(waitUntil([&] { return power.lidClosed() == false; }));
    // A lid change in the fake logind is picked up by the background reading.
    services->setLidClosed(true);
    EXPECT_TRUE(waitUntil([&] { return power.lidClosed() == true; }));
}

TEST_F(PowerControlOnBus, RefusedInhibitorsFailAsValues) {
    DesktopServices::Options options;
    options.refuseInhibitors = true;
    options.screenSaver = false;
    auto services = serve(options);
    LinuxPowerControl power(session.address(), system.address());

    // With inhibitors refused, each hold returns 0 and turning the mode on fails.
    EXPECT_EQ(power.createSystemHold(kName), 0u);
    EXPECT_EQ(power.createDisplayHold(kName), 0u);
    EXPECT_FALSE(power.switchLidClosedMode(true));
    EXPECT_FALSE(power.lidClosedModeAvailable());  // logind answers, but grants nothing
    EXPECT_TRUE(power.switchLidClosedMode(false)); // nothing held: already off
    // The person who asked is told that logind refused, in logind's own words.
    const auto answer = power.probeLidClosedMode();
    EXPECT_FALSE(answer.available);
    EXPECT_TRUE(answer.whyNot.startsWith(QStringLiteral("logind refused (")))
        << answer.whyNot.toStdString();
}

TEST_F(PowerControlOnBus, TheLidProbeSaysWhetherLogindIsThereAtAll) {
    DesktopServices::Options options;
    options.logind = false; // a system bus without logind
    auto services = serve(options);
    LinuxPowerControl power(session.address(), system.address());
    // Without logind, the reason says it does not answer; without a system bus, the reason names
    // the missing bus.
    const auto answer = power.probeLidClosedMode();
    EXPECT_FALSE(answer.available);
    EXPECT_EQ(answer.whyNot,
              QStringLiteral("logind, which does it, does not answer on this computer"));

    PrivateBus none(/*startNow=*/false);
    LinuxPowerControl busless(session.address(), none.address());
    EXPECT_EQ(busless.probeLidClosedMode().whyNot,
              QStringLiteral("there is no system bus to reach logind on"));

    // Once logind is there, the probe grants and gives the trial inhibitor back at once.
    services.reset();
    services = serve();
    const auto granted = power.probeLidClosedMode();
    EXPECT_TRUE(granted.available);
    EXPECT_TRUE(granted.whyNot.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return services->openLogindInhibitors("handle-lid-switch") == 0; }))
        << "the trial inhibitor was kept";
}

TEST_F(PowerControlOnBus, TheBackendGivesBackWhatItStillHoldsWhenItGoesAway) {
    DesktopServices::Options options;
    auto services = serve(options);
    {
        // The backend goes out of scope while holding all three kinds, and each must then be given
        // back.
        LinuxPowerControl power(session.address(), system.address());
        ASSERT_NE(power.createSystemHold(kName), 0u);
        ASSERT_NE(power.createDisplayHold(kName), 0u);
        ASSERT_TRUE(power.switchLidClosedMode(true));
    }
    EXPECT_TRUE(waitUntil([&] { return services->openLogindInhibitors("sleep") == 0; }));
    EXPECT_TRUE(
        waitUntil([&] { return services->openLogindInhibitors("handle-lid-switch") == 0; }));
    EXPECT_TRUE(waitUntil([&] { return services->screenSaverInhibits()[0].released; }));
}

TEST(LinuxPowerControl, WithoutABusEverythingFailsAsAValueAndIsRetried) {
    PrivateBus session(/*startNow=*/false);
    PrivateBus system(/*startNow=*/false);
    LinuxPowerControl power(session.address(), system.address());

    // With neither bus started, every call returns a failure value and lidClosed has no value.
    EXPECT_EQ(power.createSystemHold(kName), 0u);
    EXPECT_EQ(power.createDisplayHold(kName), 0u);
    EXPECT_FALSE(power.switchLidClosedMode(true));
    EXPECT_FALSE(power.lidClosedModeAvailable());
    EXPECT_FALSE(power.lidClosed().has_value());
    // Every road was tried; why none held goes to the log.
    const QString why = power.takeSystemHold(kName).whyNot;
    EXPECT_TRUE(why.contains(QStringLiteral("session manager")) &&
                why.contains(QStringLiteral("power management")) &&
                why.contains(QStringLiteral("logind")))
        << why.toStdString();
    // Releasing an id that was never issued, with no bus, must not break.
    power.releaseHold(1);

    if (!session.start() || !system.start())
        GTEST_SKIP() << "no private D-Bus daemon: "
                     << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
    DesktopServices services(session.address(), system.address(), {});
    ASSERT_TRUE(services.ready());
    // The object was built before the buses existed, yet reaches them now, so connecting is not
    // tried only at construction.
    const auto id = power.createSystemHold(kName); // the bus is there now
    EXPECT_NE(id, 0u);
    EXPECT_EQ(services.openLogindInhibitors("sleep"), 1);
    EXPECT_NE(power.createDisplayHold(kName), 0u);

    // The buses go away while holds are taken: giving them back still works as a value.
    system.stop();
    session.stop();
    // With both buses stopped, release must still return, and a new hold fails with 0.
    power.releaseHold(id);
    EXPECT_EQ(power.createSystemHold(kName), 0u);
}
