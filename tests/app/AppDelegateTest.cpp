// Termination signals become an orderly shutdown: every hold goes back, then the application
// is asked to end; ending gives the holds back again without harm.

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/ServiceJournal.h"
#include "awake/AwakeEngine.h"
#include "platform/Defaults.h"
#include "platform/fake/FakeCommandRunner.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakePowerControl.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QFileInfo>

namespace {

// Runs once for each termination signal. The constructor installs the fakes, and the destructor
// uninstalls them in reverse order and clears the published model, so no test sees a pointer to an
// AppModel that is gone.
class AppDelegateTest : public ::testing::TestWithParam<int> {
protected:
    AppDelegateTest() {
        platform::PowerControl::install(&power);
        platform::LoginItem::install(&login);
        platform::CommandRunner::install(&runner);
    }
    ~AppDelegateTest() override {
        platform::CommandRunner::install(nullptr);
        AppDelegate::setModel(nullptr);
        platform::LoginItem::install(nullptr);
        platform::PowerControl::install(nullptr);
    }

    TempHome home;
    platform::FakePowerControl power;
    platform::FakeLoginItem login;
    platform::FakeCommandRunner runner; // records that the tools are ended at quit
};

// Passing a null new action to sigaction only reads the signal's current disposition and changes
// nothing.
struct sigaction dispositionOf(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current;
}

} // namespace

TEST_P(AppDelegateTest, SignalReleasesTheHoldsThenTerminates) {
    const int signal = GetParam();
    ServiceJournal journal;
    AppModel model(journal);
    AppDelegate::setModel(&model);
    // Keeping the screen on together with a manual start takes one system hold and one display
    // hold.
    model.engine().setKeepScreenOn(true);
    model.engine().startManual(std::nullopt);
    ASSERT_EQ(power.systemHolds(), 1);
    ASSERT_EQ(power.displayHolds(), 1);

    int terminated = 0;
    int launched = 0;
    // Starts as true, so the check at 245 passes only if the terminate callback actually ran and
    // saw no holds left.
    bool heldAtTermination = true;
    {
        AppDelegate delegate([&] {
            ++terminated;
            // Samples the holds at the moment termination is requested, which proves they were
            // released before the application was asked to end.
            heldAtTermination = power.systemHolds() + power.displayHolds() > 0;
        });
        delegate.setOnLaunched([&] { ++launched; });
        delegate.applicationDidFinishLaunching();
        // The second call must not add signal sources or fire onLaunched again.
        delegate.applicationDidFinishLaunching(); // a second call changes nothing
        // Three sources, one for each of SIGTERM, SIGINT and SIGHUP.
        EXPECT_EQ(delegate.signalSources().size(), 3u);
        EXPECT_EQ(launched, 1);

        // raise() delivers the signal to this process, but the handling arrives later through the
        // event loop, hence the wait.
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(waitUntil([&] { return terminated > 0; }));
        EXPECT_FALSE(heldAtTermination);
        EXPECT_FALSE(model.engine().manualOn());
        // The fake runner counts endAll, which shows the tools were ended during the shutdown.
        EXPECT_GE(runner.endAllCalls(), 1);

        // The ending runs the shutdown once more: nothing breaks, nothing is taken again.
        delegate.applicationWillTerminate();
        // applicationWillTerminate runs the shutdown a second time; holds stay at zero and the
        // terminate callback is not called again.
        EXPECT_EQ(power.systemHolds(), 0);
        EXPECT_EQ(terminated, 1);
    }
    // Once the delegate is gone the signal does what it did before.
    EXPECT_EQ(dispositionOf(signal).sa_handler, SIG_DFL);
}

TEST_P(AppDelegateTest, SignalSavesTheSettingsWaitingToBeWritten) {
    const int signal = GetParam();
    // The settings path lives under the temporary home, so the real user settings are never
    // touched.
    const QString path = home.file(".config/Tolvenor/app.json");
    // Only a flush writes within the test: the writer waits ten minutes.
    platform::JsonFileDefaults store(path, 600'000);
    platform::Defaults* before = platform::Defaults::installed();
    platform::Defaults::install(&store);
    int terminated = 0;
    {
        AppDelegate delegate([&] { ++terminated; });
        delegate.applicationDidFinishLaunching();
        store.set("launchAtLogin", true);
        // The value is only pending, so nothing is on disk before the signal arrives.
        EXPECT_FALSE(QFileInfo::exists(path));
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(waitUntil([&] { return terminated > 0; }));
    }
    // The previous Defaults is put back before the check. A fresh JsonFileDefaults on the same
    // path reads only what reached the file.
    platform::Defaults::install(before);
    EXPECT_EQ(platform::JsonFileDefaults(path).boolValue("launchAtLogin"), true);
}

// The name generator turns each signal number into a readable test-name suffix.
INSTANTIATE_TEST_SUITE_P(TerminationSignals, AppDelegateTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

// With no published model there are no holds to release, but the signal still ends the application
// exactly once, even when applicationWillTerminate follows.
TEST(AppDelegate, WithoutAModelASignalOnlyTerminates) {
    AppDelegate::setModel(nullptr);
    platform::FakeCommandRunner runner;
    platform::CommandRunner::install(&runner);
    int terminated = 0;
    AppDelegate delegate([&] { ++terminated; });
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return terminated > 0; }));
    delegate.applicationWillTerminate();
    EXPECT_EQ(terminated, 1);
    platform::CommandRunner::install(nullptr);
}

// The published model resets to null when the AppModel is destroyed, without an explicit
// setModel(nullptr).
TEST(AppDelegate, PublishedModelIsForgottenOnceGone) {
    platform::FakePowerControl power;
    platform::PowerControl::install(&power);
    platform::FakeLoginItem login;
    platform::LoginItem::install(&login);
    TempHome home;
    {
        ServiceJournal journal;
        AppModel model(journal);
        AppDelegate::setModel(&model);
        EXPECT_EQ(AppDelegate::model(), &model);
    }
    EXPECT_EQ(AppDelegate::model(), nullptr);
    platform::LoginItem::install(nullptr);
    platform::PowerControl::install(nullptr);
}
