// Test entry: every test process runs with a private home and in-memory defaults, so nothing
// can reach the person's own files or settings.

#include "cloud/WidgetPusher.h"
#include "platform/Defaults.h"
#include "platform/OffMainThread.h"

#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir sandbox;
    if (!sandbox.isValid()) return 2;
    qputenv("HOME", sandbox.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (sandbox.path() + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (sandbox.path() + "/.cache").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (sandbox.path() + "/.local/share").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the user's session bus or the system bus either: a D-Bus backend that a
    // test does not point at a private bus of its own finds no bus at all.
    const QByteArray noBus = "unix:path=" + sandbox.path().toLocal8Bit() + "/no-bus";
    qputenv("DBUS_SESSION_BUS_ADDRESS", noBus);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", noBus);

    platform::MemoryDefaults defaults;
    platform::Defaults::install(&defaults);

    // No widget push leaves the machine: unless a test points a pusher at a server of its own,
    // the relay and the push service are a closed port on 127.0.0.1.
    WidgetPusher::Options pushNowhere;
    pushNowhere.defaultRelay = QUrl(QStringLiteral("http://127.0.0.1:1/push"));
    pushNowhere.apnsProduction = QUrl(QStringLiteral("http://127.0.0.1:1"));
    pushNowhere.apnsSandbox = pushNowhere.apnsProduction;
    WidgetPusher::setBaseOptionsForTesting(pushNowhere);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left running off the main thread ends while the facilities it calls (the
    // defaults above, the real backends the process keeps until its end) still exist. Work
    // still stuck after a minute would run on into their destructors: the run fails instead.
    if (!OffMainThread::finish(QDeadlineTimer(60'000))) {
        std::fputs("work still running off the main thread a minute after the tests\n", stderr);
        std::fflush(stdout);
        std::_Exit(1);
    }
    return result;
}
