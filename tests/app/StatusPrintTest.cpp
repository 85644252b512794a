// The --print-status switch: its output, its failure, and one real run of the program on this
// machine.

#include "support/PrivateProgram.h"
#include "app/StatusPrint.h"

#include "record/MachineStatus.h"
#include "support/ChildProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

MachineStatus minimal() {
    MachineStatus s;
    s.host = QStringLiteral("box");
    s.state = QStringLiteral("asleep-ok");
    s.ram.used = 3.2;
    s.ram.total = 16;
    s.ram.pressure = 1;
    s.load = QStringLiteral("busy");
    return s;
}

} // namespace

TEST(StatusPrint, WritesSortedJSONWithoutANewline) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(StatusPrint::write(minimal(), out, err), 0);
    const QByteArray json = contents(out);
    EXPECT_FALSE(json.endsWith('\n'));
    EXPECT_TRUE(contents(err).isEmpty());
    EXPECT_LT(json.indexOf("\"agents\""), json.indexOf("\"host\""));
    EXPECT_LT(json.indexOf("\"host\""), json.indexOf("\"ram\""));
    EXPECT_TRUE(MachineStatus::decode(json));
    std::fclose(out);
    std::fclose(err);
}

TEST(StatusPrint, ASnapshotThatCannotBeEncodedSaysSoAndFails) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    MachineStatus broken = minimal();
    broken.ram.used = std::nan("");
    EXPECT_EQ(StatusPrint::write(broken, out, err), 1);
    EXPECT_TRUE(contents(out).isEmpty());
    EXPECT_TRUE(contents(err).startsWith("print-status: the snapshot cannot be encoded"));
    std::fclose(out);
    std::fclose(err);
}

// The real program, its services running for 16 seconds (the sampler's second reading comes
// at 15), in a private home with no bus.
TEST(StatusPrint, TheRealProgramPrintsThisMachine) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Something busy to see among the workloads, however quiet the machine is.
    ChildProcess busy("/bin/sh", {"-c", "while :; do :; done"}, home.path());
    ASSERT_TRUE(busy.started());
    QProcessEnvironment env = privateProgramEnvironment(home.path());
    env.insert("RENDER_WAIT", "16");

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(TOLVENOR_BINARY, {"--print-status"});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QByteArray json = program.readAllStandardOutput();
    QString error;
    const std::optional<MachineStatus> status = MachineStatus::decode(json, &error);
    ASSERT_TRUE(status) << error.toStdString() << "\n" << json.left(2000).toStdString();

    EXPECT_FALSE(status->host.isEmpty());
    EXPECT_GT(status->ram.total, 0);
    EXPECT_GT(status->ram.used, 0);
    EXPECT_GT(status->diskTotal.value_or(0), 0);
    EXPECT_TRUE(status->uptimeMinutes);
    EXPECT_TRUE(status->cpuHistory && !status->cpuHistory->empty()); // two load readings
    // The sampler's second reading grouped this machine's processes into workloads and was
    // booked: one recent sample, with the busy child among its busiest.
    ASSERT_TRUE(status->cpuTop);
    ASSERT_EQ(status->cpuTop->size(), 1u);
    const TopSample& sample = status->cpuTop->front();
    EXPECT_TRUE(std::any_of(sample.c.begin(), sample.c.end(), [](qint64 c) { return c >= 50; }))
        << json.toStdString();
    ASSERT_TRUE(status->usage);
    EXPECT_GE(status->usage->hours, 1);
    EXPECT_FALSE(status->usage->items.empty());
    EXPECT_TRUE(status->apps);
    EXPECT_TRUE(status->agentkit);
    EXPECT_FALSE(status->ram.top.empty());
    EXPECT_EQ(status->build, 10);
    // The link's first tick has long ended on the store in the private home.
    EXPECT_EQ(status->cloud, QStringLiteral("syncing"));
    // Keys sorted, no newline added.
    EXPECT_LT(json.indexOf("\"agents\""), json.indexOf("\"host\""));
    EXPECT_FALSE(json.endsWith('\n'));
}
