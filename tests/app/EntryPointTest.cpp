// The real program under the offscreen platform: it runs until SIGTERM or SIGINT and then
// ends cleanly, says once that it is up, answers --help, --version and a mistyped switch before
// anything starts, and its render switch acts before any model exists.

#include "app/DebugCLI.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "support/ChildProcess.h"
#include "support/DisplayRig.h"
#include "support/PrivateProgram.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

class EntryPointSignal : public ::testing::TestWithParam<int> {};

TEST_P(EntryPointSignal, EndsWithStatusZero) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProcessEnvironment(privateProgramEnvironment(home.path()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(TOLVENOR_BINARY, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const qint64 pid = program.processId();

    // Launching has finished once both signals have their handler.
    bool ready = false;
    for (int i = 0; i < 600 && !ready && program.state() == QProcess::Running; ++i) {
        ready = catchesSignal(pid, SIGTERM) && catchesSignal(pid, SIGINT);
        if (!ready) QThread::msleep(25);
    }
    ASSERT_TRUE(ready) << "the program never caught the termination signals";

    ASSERT_EQ(::kill(pid_t(pid), GetParam()), 0);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, EntryPointSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST(EntryPoint, RenderMenubarWritesFourStripsAndEnds) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.path() + "/strips";
    QProcess program;
    program.setProcessEnvironment(privateProgramEnvironment(home.path()));
    program.start(TOLVENOR_BINARY, {"--render-menubar", folder});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    // The render switch acts before the model exists: no service ran, so nothing was saved.
    EXPECT_FALSE(QFile::exists(home.path() + "/.config/Tolvenor/app.tolvenor.mac.json"));
    for (const char* name : {"light@1x", "dark@1x", "light@2x", "dark@2x"}) {
        const QImage strip(folder + "/menubar-" + name + ".png");
        const int scale = QByteArray(name).endsWith("2x") ? 2 : 1;
        EXPECT_EQ(strip.size(), QSize(96 * scale, 24 * scale)) << name;
    }
}

// A display that is set but gone: the switches still run (off screen, drawing included), the
// program itself says so in one line and ends with 1, never an abort.
TEST(EntryPoint, AGoneDisplayStopsOnlyTheProgram) {
    int number = 4321;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = privateProgramEnvironment(home.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(number));

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(TOLVENOR_BINARY, {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError()).trimmed();
    EXPECT_FALSE(said.isEmpty());
    EXPECT_FALSE(said.contains(u'\n')) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(":%1").arg(number))) << said.toStdString();

    QProcess selftest;
    selftest.setProcessEnvironment(env);
    selftest.start(TOLVENOR_BINARY, {QStringLiteral("--selftest")});
    ASSERT_TRUE(selftest.waitForFinished(240000));
    EXPECT_EQ(selftest.exitStatus(), QProcess::NormalExit);
    const QByteArray out = selftest.readAllStandardOutput();
    EXPECT_EQ(selftest.exitCode(), 0) << out.right(2000).toStdString();
    EXPECT_TRUE(out.contains("PASS"));
}

// The switches that wait with the live model catch the termination signals before they wait:
// an interrupted wait gives the holds back and ends the process itself (128 + the signal).
TEST(EntryPoint, AnInterruptedSwitchWaitEndsThroughTheHandler) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QStringList switches[] = {
        {"--print-status"},
        {"--run-command", "/hold/on"},
        {"--render-menu", home.path() + "/menu.png"},
    };
    for (const QStringList& arguments : switches) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcessEnvironment env = privateProgramEnvironment(home.path());
        env.insert(QStringLiteral("RENDER_WAIT"), QStringLiteral("120"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(TOLVENOR_BINARY, arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
        const qint64 pid = program.processId();
        bool ready = false;
        for (int i = 0; i < 600 && !ready && program.state() == QProcess::Running; ++i) {
            ready = catchesSignal(pid, SIGINT);
            if (!ready) QThread::msleep(25);
        }
        ASSERT_TRUE(ready) << "the switch never caught SIGINT";
        ASSERT_EQ(::kill(pid_t(pid), SIGINT), 0);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + SIGINT);
        EXPECT_FALSE(QFile::exists(home.path() + "/menu.png"));
    }
}

namespace {

struct Ran {
    bool finished = false;
    int code = -1;
    QString out;
    QString err;
};

Ran runProgram(const QString& home, const QStringList& arguments) {
    QProcess program;
    program.setProcessEnvironment(privateProgramEnvironment(home));
    program.start(TOLVENOR_BINARY, arguments);
    Ran ran;
    ran.finished = program.waitForFinished(30000);
    if (!ran.finished) program.kill(), program.waitForFinished(5000);
    ran.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    ran.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(program.readAllStandardError());
    return ran;
}

// The program, ended however the test ends.
struct Running : RunningProgram {
    // The first line on standard output, within `ms`.
    QString firstLine(int ms) {
        waitUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; },
                  ms);
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
};

} // namespace

// --help, --version and a mistyped switch are answered at once and start nothing: no settings
// folder, no lock. Qt's own switches, with their values, still reach Qt.
TEST(EntryPoint, TheCommandLineIsCheckedBeforeAnythingStarts) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString settings = home.path() + "/.config/Tolvenor";

    const Ran help = runProgram(home.path(), {"--help"});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, DebugCLI::helpText());
    EXPECT_TRUE(help.out.contains("\n  --probe-jobs [seconds]  ")) << help.out.toStdString();
    EXPECT_EQ(help.err, "");

    const Ran version = runProgram(home.path(), {"--version"});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "Tolvenor " + Bundle::version() + "\n");

    for (const QStringList& mistyped :
         {QStringList{"--no-such-switch"}, QStringList{"--selftest", "--dump-stauts"}}) {
        const Ran ran = runProgram(home.path(), mistyped);
        ASSERT_TRUE(ran.finished) << "a mistyped switch started the program";
        EXPECT_EQ(ran.code, 2);
        EXPECT_EQ(ran.out, "");
        const QStringList said = ran.err.trimmed().split(u'\n');
        ASSERT_EQ(said.size(), 2) << ran.err.toStdString();
        EXPECT_EQ(said[0], "unknown switch: " + mistyped.last());
        EXPECT_TRUE(said[1].contains("--help")) << said[1].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(settings)) << "something started";

    // Qt's switches and their values pass to Qt; the program's own switch then does its job.
    const Ran withQt = runProgram(home.path(), {"-reverse", "-style", "fusion", "--platform",
                                                "offscreen", "--render-menubar", home.path()});
    ASSERT_TRUE(withQt.finished);
    EXPECT_EQ(withQt.code, 0) << withQt.err.toStdString();
    EXPECT_TRUE(QFile::exists(home.path() + "/menubar-dark@2x.png"));
}

// The program says once that it is up, where and how it ends; a second copy that only asks the
// first to show itself says nothing of the kind.
TEST(EntryPoint, SaysOnceThatItIsUpAndASecondCopyDoesNot) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Running first;
    first.process.setProcessEnvironment(privateProgramEnvironment(home.path()));
    first.process.start(TOLVENOR_BINARY, {});
    ASSERT_TRUE(first.process.waitForStarted(10000));
    const QString up = first.firstLine(60000);
    // Off screen, and not in a terminal's foreground (its input is a pipe): Ctrl+C would be
    // no answer, so the line names the process to end.
    EXPECT_EQ(up, QStringLiteral("Tolvenor is running off screen (there is no display), with no "
                                 "window and no tray icon. To end it: kill %1")
                      .arg(first.process.processId()));

    const Ran second = runProgram(home.path(), {});
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_FALSE(first.process.canReadLine()) << "said more than once";

    ::kill(pid_t(first.process.processId()), SIGTERM);
    ASSERT_TRUE(first.process.waitForFinished(15000));
    EXPECT_EQ(first.process.exitCode(), 0);
}

// On a real display the line says where the program really is: in the tray where a tray host
// runs (and its icon docks there), in its main window where none does (and that window shows).
TEST(EntryPoint, TheUpLineIsTrueWithATrayAndWithout) {
    for (const bool trayHost : {true, false}) {
        SCOPED_TRACE(trayHost ? "tray host" : "no tray host");
        DisplayRig rig({.trayHost = trayHost});
        if (!rig.ready()) GTEST_SKIP() << rig.error().toStdString();
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // No onboarding window to stand in for the main window.
        platform::JsonFileDefaults(home.path() + "/.config/Tolvenor/app.tolvenor.mac.json")
            .set("onboarding.completed.v1", true);
        Running program;
        program.process.setProcessEnvironment(rig.environment(home.path()));
        program.process.start(TOLVENOR_BINARY, {});
        ASSERT_TRUE(program.process.waitForStarted(10000));
        const qint64 pid = program.process.processId();
        const QString up = program.firstLine(60000);
        if (trayHost) {
            EXPECT_EQ(up, "Tolvenor is running in the system tray. To end it, choose Quit "
                          "Tolvenor in its icon's menu.");
            EXPECT_TRUE(waitUntil([&] { return rig.trayIcon().has_value(); }, 30000))
                << "the icon never docked";
        } else {
            EXPECT_EQ(up, "Tolvenor is running in its main window (this desktop has no system "
                          "tray). To end it, press Ctrl+Q in its window.");
            EXPECT_TRUE(waitUntil(
                [&] {
                    for (unsigned long id : rig.visibleWindowsOf(pid))
                        if (rig.title(id) == "Tolvenor") return true;
                    return false;
                },
                30000))
                << "no main window shows";
        }
    }
}
