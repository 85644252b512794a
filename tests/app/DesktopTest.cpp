// The real program on a real X display with a window manager, with and without a tray host:
// how a person gets in, and that a second launch on the same home leaves one copy running.

#include "support/DisplayRig.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int kStartMs = 60000; // a loaded machine may take its time to start the program

// A home whose onboarding has been seen, so the program opens only what the test looks at.
void onboardingSeen(const QString& home) {
    QDir().mkpath(home + QStringLiteral("/.config/Tolvenor"));
    QFile file(home + QStringLiteral("/.config/Tolvenor/app.tolvenor.mac.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"onboarding.completed.v1": {"type": "bool", "value": true}})");
}

struct Launched {
    QProcess process;
    // Starts the program on the rig's display in `home`, its welcome already seen.
    void start(const DisplayRig& rig, const QString& home) {
        onboardingSeen(home);
        process.setProcessEnvironment(rig.environment(home));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TOLVENOR_BINARY), {});
    }
    ~Launched() {
        if (process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(15000)) process.kill();
    }
};

// A second launch on the same home: it asks the first to show itself and ends with 0.
void launchAgain(const DisplayRig& rig, const QString& home) {
    QProcess second;
    second.setProcessEnvironment(rig.environment(home));
    second.start(QStringLiteral(TOLVENOR_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(kStartMs)) << "the second copy kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

std::vector<QRect> windowsOf(const DisplayRig& rig, qint64 pid) {
    std::vector<QRect> out;
    for (unsigned long id : rig.visibleWindowsOf(pid))
        if (auto g = rig.geometry(id)) out.push_back(*g);
    return out;
}

// A plain click there (the pointer moved first, without waiting on its motion events).
bool clickAt(const DisplayRig& rig, QPoint at) {
    return rig.run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool hasPanel(const DisplayRig& rig, qint64 pid) {
    for (const QRect& g : windowsOf(rig, pid))
        if (g.width() == 340) return true;
    return false;
}

} // namespace

TEST(Desktop, WithoutATrayTheMainWindowIsTheWayInAndOut) {
    DisplayRig rig({.trayHost = false});
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Launched first;
    first.start(rig, home.path());
    ASSERT_TRUE(first.process.waitForStarted(10000));
    const qint64 pid = first.process.processId();
    ASSERT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, kStartMs))
        << "no window: nothing would let the person in";
    const unsigned long window = rig.visibleWindowsOf(pid).front();

    // Put away, then launched again: the first copy brings its window back, the second ends.
    rig.run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window)});
    ASSERT_TRUE(waitUntil([&] { return rig.visibleWindowsOf(pid).empty(); }, 10000));
    launchAgain(rig, home.path());
    EXPECT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, 15000));
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // Ctrl+Q in the window ends the program.
    rig.run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    rig.key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(first.process.waitForFinished(20000));
    EXPECT_EQ(first.process.exitCode(), 0);
}

TEST(Desktop, WithATrayAClickOpensThePanelAndASecondLaunchShowsIt) {
    DisplayRig rig;
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Launched first;
    first.start(rig, home.path());
    ASSERT_TRUE(first.process.waitForStarted(10000));
    const qint64 pid = first.process.processId();
    ASSERT_TRUE(waitUntil([&] { return rig.trayIcon().has_value(); }, kStartMs))
        << "the icon never docked in the tray";
    // With a tray nothing but the icon's own small window opens at start.
    for (const QRect& g : windowsOf(rig, pid))
        EXPECT_LE(g.width(), 64) << "a window opened beside the tray icon";

    ASSERT_TRUE(clickAt(rig, rig.trayIcon()->center()));
    ASSERT_TRUE(waitUntil([&] { return hasPanel(rig, pid); }, 15000)) << "no 340-wide panel";
    // A click on the icon again closes it.
    ASSERT_TRUE(clickAt(rig, rig.trayIcon()->center()));
    ASSERT_TRUE(waitUntil([&] { return !hasPanel(rig, pid); }, 15000));

    launchAgain(rig, home.path());
    EXPECT_TRUE(waitUntil([&] { return hasPanel(rig, pid); }, 15000))
        << "the first copy did not show its panel";
    EXPECT_EQ(first.process.state(), QProcess::Running);
}
