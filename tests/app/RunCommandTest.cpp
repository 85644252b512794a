// The real program with --run-command: a refused command ends at once with status 1; an
// accepted hold is taken (on a private bus's stand-in logind, never the machine's) and the
// program keeps running for its ten seconds before it ends with status 0.

#include "support/PrivateProgram.h"
#include "support/DesktopServices.h"
#include "support/PrivateBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A private home, no display, and the given buses (or none at all).
QProcessEnvironment privateEnvironment(const QString& home, const QString& sessionBus,
                                       const QString& systemBus) {
    QProcessEnvironment env = privateProgramEnvironment(home);
    if (!sessionBus.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
    if (!systemBus.isEmpty()) env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
    env.insert("RENDER_WAIT", "0");
    return env;
}

// Everything the program printed so far.
struct Output {
    QProcess& program;
    QByteArray text;
    bool has(const QByteArray& line) {
        text += program.readAllStandardOutput();
        return text.contains(line);
    }
};

} // namespace

TEST(RunCommand, RefusedCommandEndsAtOnceWithStatusOne) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProcessEnvironment(privateEnvironment(home.path(), {}, {}));
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    program.start(TOLVENOR_BINARY, {"--run-command", "/nonsense"});
    ASSERT_TRUE(program.waitForStarted(10000));
    Output out{program, {}};
    ASSERT_TRUE(waitUntil([&] { return out.has("\n"); }, 30000));
    const qint64 printedAt = clock.elapsed();
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
    out.has("");
    EXPECT_EQ(out.text, "command /nonsense: refused\n");
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    // Neither the default wait of 8 seconds nor the 10 seconds an accepted command gets.
    EXPECT_LT(printedAt, 8000);
    EXPECT_LT(clock.elapsed() - printedAt, 8000);
}

TEST(RunCommand, AcceptedHoldIsTakenAndKeptForTenSeconds) {
    PrivateBus session, system;
    if (!session.running() || !system.running())
        GTEST_SKIP() << "no private D-Bus daemon: "
                     << (session.error() + QStringLiteral(" ") + system.error()).toStdString();
    DesktopServices services(session.address(), system.address(), DesktopServices::Options{});
    ASSERT_TRUE(services.ready());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    program.setProcessEnvironment(
        privateEnvironment(home.path(), session.address(), system.address()));
    program.start(TOLVENOR_BINARY, {"--run-command", "/hold/on/60"});
    ASSERT_TRUE(program.waitForStarted(10000));
    Output out{program, {}};
    ASSERT_TRUE(waitUntil([&] { return out.has("command /hold/on/60: accepted\n"); }, 30000))
        << out.text.toStdString();
    QElapsedTimer sincePrinted;
    sincePrinted.start();
    // The person's hold is in force while the program waits.
    EXPECT_TRUE(waitUntil([&] { return services.openLogindInhibitors("sleep") == 1; }));
    EXPECT_EQ(program.state(), QProcess::Running);

    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
    EXPECT_GE(sincePrinted.elapsed(), 9000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    out.has("");
    EXPECT_EQ(out.text, "command /hold/on/60: accepted\n");
    // Gone with the program.
    EXPECT_TRUE(waitUntil([&] { return services.openLogindInhibitors("sleep") == 0; }));
}
