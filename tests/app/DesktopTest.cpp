// The real program on a real X display with a window manager, with and without a tray host:
// how a person gets in, and that a second launch on the same home leaves one copy running.

#include "support/DesktopServices.h"
#include "support/DisplayRig.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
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
    // Starts the program on the rig's display in a private home, its welcome already seen.
    explicit Launched(const DisplayRig& rig) { start(rig); }
    ~Launched() {
        if (process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(15000)) process.kill();
    }

    QTemporaryDir home;
    QProcess process;
    qint64 pid = 0;

private:
    void start(const DisplayRig& rig) {
        ASSERT_TRUE(home.isValid());
        onboardingSeen(home.path());
        process.setProcessEnvironment(rig.environment(home.path()));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TOLVENOR_BINARY), {});
        ASSERT_TRUE(process.waitForStarted(10000));
        pid = process.processId();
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

std::optional<QRect> panelOf(const DisplayRig& rig, qint64 pid) {
    for (const QRect& g : windowsOf(rig, pid))
        if (g.width() == 340) return g;
    return std::nullopt;
}

// The lightness (0 to 255) of the panel's own background, beside its body near the bottom
// (inside its padding, where no card is drawn); none when the screen cannot be read.
std::optional<int> panelLightness(const DisplayRig& rig, const QRect& panel, const QString& shot) {
    if (!rig.screenshot(shot)) return std::nullopt;
    const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull()) return std::nullopt;
    return QColor(screen.pixel(panel.center().x(), panel.bottom() - 4)).lightness();
}

// A desktop portal on the rig's bus stating `scheme` (1 dark, 2 light), and nothing else.
std::unique_ptr<DesktopServices> portal(const DisplayRig& rig, uint scheme) {
    DesktopServices::Options options;
    options.logind = options.screenSaver = options.notifications = false;
    options.colorScheme = scheme;
    return std::make_unique<DesktopServices>(rig.busAddress(), QString(), options);
}

// A notification server on the rig's bus, and nothing else.
std::unique_ptr<DesktopServices> notificationServer(const DisplayRig& rig) {
    DesktopServices::Options options;
    options.logind = options.screenSaver = false;
    options.notifications = true;
    return std::make_unique<DesktopServices>(rig.busAddress(), QString(), options);
}

// Closes the window as its title bar's × does (the window manager's Close).
void closeWindow(const DisplayRig& rig, unsigned long window) {
    rig.run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    rig.key(QStringLiteral("alt+F4"));
}

} // namespace

TEST(Desktop, WithoutATrayTheMainWindowIsTheWayInAndOut) {
    DisplayRig rig({.trayHost = false});
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    Launched first(rig);
    if (HasFatalFailure()) return;
    const qint64 pid = first.pid;
    ASSERT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, kStartMs))
        << "no window: nothing would let the person in";
    const unsigned long window = rig.visibleWindowsOf(pid).front();

    // Put away, then launched again: the first copy brings its window back, the second ends.
    rig.run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window)});
    ASSERT_TRUE(waitUntil([&] { return rig.visibleWindowsOf(pid).empty(); }, 10000));
    launchAgain(rig, first.home.path());
    EXPECT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, 15000));
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // Ctrl+Q in the window ends the program.
    rig.run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    rig.key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(first.process.waitForFinished(20000));
    EXPECT_EQ(first.process.exitCode(), 0);
}

TEST(Desktop, OnASmallScreenTheMainWindowOpensWhollyOnItAtTheSizeThatFits) {
    // 1024 × 640 is shorter than the window with its title bar: it is made as tall as fits.
    DisplayRig rig({.trayHost = false, .width = 1024, .height = 640});
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    Launched first(rig);
    if (HasFatalFailure()) return;
    std::optional<QRect> window;
    const auto whole = [&] {
        const std::vector<QRect> shown = windowsOf(rig, first.pid);
        if (shown.empty()) return false;
        window = shown.front();
        // The title bar above it and the frame's edge below it are on the screen too.
        return window->top() > 0 && window->bottom() < 639 && window->left() >= 0 &&
               window->right() <= 1023;
    };
    EXPECT_TRUE(waitUntil(whole, kStartMs))
        << (window ? QStringLiteral("at %1,%2 %3x%4")
                         .arg(window->x())
                         .arg(window->y())
                         .arg(window->width())
                         .arg(window->height())
                         .toStdString()
                   : std::string("no window opened"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 900);
    EXPECT_GE(window->height(), 480);
}

TEST(Desktop, WithATrayAClickOpensThePanelAndASecondLaunchShowsIt) {
    DisplayRig rig;
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    Launched first(rig);
    if (HasFatalFailure()) return;
    const qint64 pid = first.pid;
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

    launchAgain(rig, first.home.path());
    EXPECT_TRUE(waitUntil([&] { return hasPanel(rig, pid); }, 15000))
        << "the first copy did not show its panel";
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

// The program started in a private home and its panel opened from the tray icon, as a person
// does; how light the open panel is drawn.
struct OpenPanel {
    explicit OpenPanel(const DisplayRig& rig) : first(rig), rig_(rig) {
        if (!::testing::Test::HasFatalFailure()) open();
    }
    int lightness() const { return panelLightness(rig_, panel, shot).value_or(-1); }

    Launched first;
    qint64 pid = first.pid;
    QRect panel;
    QString shot;

private:
    void open() {
        ASSERT_TRUE(waitUntil([&] { return rig_.trayIcon().has_value(); }, kStartMs));
        ASSERT_TRUE(clickAt(rig_, rig_.trayIcon()->center()));
        ASSERT_TRUE(waitUntil([&] { return hasPanel(rig_, pid); }, 15000)) << "no 340-wide panel";
        panel = *panelOf(rig_, pid);
        shot = QDir(first.home.path()).filePath(QStringLiteral("panel.png"));
    }
    const DisplayRig& rig_;
};

TEST(Desktop, LightAndDarkFollowTheDesktopPortalWhileThePanelIsOpen) {
    DisplayRig rig;
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    const auto desktop = portal(rig, 2);
    ASSERT_TRUE(desktop->ready());
    OpenPanel open(rig);
    if (HasFatalFailure()) return;
    const auto lightness = [&] { return open.lightness(); };
    const qint64 pid = open.pid;
    ASSERT_TRUE(waitUntil([&] { return lightness() > 128; }, 15000))
        << "the panel is not light as the portal says; lightness " << lightness();

    // The desktop turns dark, then light again: the open panel follows each time.
    desktop->setColorScheme(1);
    EXPECT_TRUE(waitUntil([&] { return lightness() >= 0 && lightness() < 128; }, 15000))
        << "the open panel stayed light; lightness " << lightness();
    desktop->setColorScheme(2);
    EXPECT_TRUE(waitUntil([&] { return lightness() > 128; }, 15000))
        << "the open panel stayed dark; lightness " << lightness();
    EXPECT_TRUE(hasPanel(rig, pid));
}

TEST(Desktop, APortalThatStartsAfterTheProgramIsFollowed) {
    DisplayRig rig;
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    OpenPanel open(rig);
    if (HasFatalFailure()) return;
    const auto lightness = [&] { return open.lightness(); };
    // No portal: the light window colour of the plain palette decides.
    ASSERT_TRUE(waitUntil([&] { return lightness() > 128; }, 15000)) << lightness();

    // A portal comes up stating dark: it announces nothing, yet the panel turns dark.
    const auto desktop = portal(rig, 1);
    ASSERT_TRUE(desktop->ready());
    EXPECT_TRUE(waitUntil([&] { return lightness() >= 0 && lightness() < 128; }, 15000))
        << "the panel did not follow the portal that started later; lightness " << lightness();
    // And its later changes are followed too.
    desktop->setColorScheme(2);
    EXPECT_TRUE(waitUntil([&] { return lightness() > 128; }, 15000)) << lightness();
}

TEST(Desktop, WithoutATrayClosingTheWindowKeepsTheProgramAndSaysSoOnce) {
    DisplayRig rig({.trayHost = false});
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    const auto server = notificationServer(rig);
    ASSERT_TRUE(server->ready());
    Launched first(rig);
    if (HasFatalFailure()) return;
    const qint64 pid = first.pid;
    ASSERT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, kStartMs));

    // Closed with the title bar's ×: the window goes, the program stays and says how to come
    // back and how to quit, in a notification.
    closeWindow(rig, rig.visibleWindowsOf(pid).front());
    ASSERT_TRUE(waitUntil([&] { return rig.visibleWindowsOf(pid).empty(); }, 15000));
    const auto told = [&] {
        int n = 0;
        for (const auto& note : server->notifications())
            if (note.summary == QStringLiteral("Tolvenor keeps running")) ++n;
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return told() == 1; }, 15000)) << "no notification said so";
    for (const auto& note : server->notifications()) {
        if (note.summary != QStringLiteral("Tolvenor keeps running")) continue;
        EXPECT_TRUE(note.body.contains(QStringLiteral("Start Tolvenor again")))
            << note.body.toStdString();
        EXPECT_TRUE(note.body.contains(QStringLiteral("Ctrl+Q"))) << note.body.toStdString();
    }
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // Started again: the window is back. Closed again: said once per run, so nothing more.
    launchAgain(rig, first.home.path());
    ASSERT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, 15000));
    closeWindow(rig, rig.visibleWindowsOf(pid).front());
    ASSERT_TRUE(waitUntil([&] { return rig.visibleWindowsOf(pid).empty(); }, 15000));
    launchAgain(rig, first.home.path());
    ASSERT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, 15000));
    EXPECT_EQ(told(), 1);

    rig.key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(first.process.waitForFinished(20000));
    EXPECT_EQ(first.process.exitCode(), 0);
}

TEST(Desktop, WithoutATrayOrNotificationsClosingTheWindowAsksWithAMessage) {
    DisplayRig rig({.trayHost = false});
    if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
    Launched first(rig);
    if (HasFatalFailure()) return;
    const qint64 pid = first.pid;
    ASSERT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, kStartMs));
    const unsigned long window = rig.visibleWindowsOf(pid).front();

    // Closing brings a small message over the window first (two windows of the program).
    closeWindow(rig, window);
    ASSERT_TRUE(waitUntil([&] { return rig.visibleWindowsOf(pid).size() == 2; }, 15000))
        << "no message before the window closed";
    // Its default button keeps the program running; the window then goes.
    rig.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return rig.visibleWindowsOf(pid).empty(); }, 15000));
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // Once per run: the next close goes without a word.
    launchAgain(rig, first.home.path());
    ASSERT_TRUE(waitUntil([&] { return !rig.visibleWindowsOf(pid).empty(); }, 15000));
    closeWindow(rig, rig.visibleWindowsOf(pid).front());
    ASSERT_TRUE(waitUntil([&] { return rig.visibleWindowsOf(pid).empty(); }, 15000));
    EXPECT_EQ(first.process.state(), QProcess::Running);
}
