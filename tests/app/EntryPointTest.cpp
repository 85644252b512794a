// The real program under the offscreen platform: it runs until SIGTERM or SIGINT and then
// ends cleanly, answers --help, --version and a mistyped switch before anything starts, and its
// render switch acts before any model exists.

#include "app/DebugCLI.h"
#include "platform/Bundle.h"
#include "support/ChildProcess.h"
#include "support/PrivateProgram.h"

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
