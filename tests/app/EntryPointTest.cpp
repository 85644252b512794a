// The real program under the offscreen platform: it runs until SIGTERM or SIGINT and then
// ends cleanly, and its render switch acts before any model exists.

#include "support/PrivateProgram.h"
#include <csignal>
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Whether the process has its own handler for `signal` (read from its caught-signal mask).
bool catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask >> (signal - 1)) & 1;
    }
    return false;
}

} // namespace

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
        ready = catches(pid, SIGTERM) && catches(pid, SIGINT);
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
