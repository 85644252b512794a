// The jobs self-test's output and the `--probe-jobs` switch.

#include "jobs/JobsProbe.h"
#include "app/DebugCLI.h"
#include "jobs/JobsSelfTest.h"
#include "platform/fake/FakeSleepHolders.h"

#include "support/ChildProcess.h"
#include "support/OwnPathNamesAnAgent.h"

#include <gtest/gtest.h>

// The self-test prints one PASS line per check: 33 jobs checks, then 22 installer cases. Indices
// 32 and 33 pin where the two blocks meet.
TEST(JobsSelfTest, PrintsItsThirtyThreeChecksThenTheInstallerCasesAllPassing) {
    testing::internal::CaptureStdout();
    const bool passed = JobsSelfTest::run();
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout())
                                  .split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(passed);
    ASSERT_EQ(lines.size(), 33 + 22);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("PASS jobs: ")) << line.toStdString();
    EXPECT_EQ(lines[32], "PASS jobs: AME log: output and duration");
    EXPECT_EQ(lines[33], "PASS jobs: install: the user's own hook is still there");
}

TEST(JobsProbe, DurationFromTheCommandLine) {
    // With no number, or a value that is not a finite number, seconds gives 60. The first value
    // wins, and a negative one is returned as it is.
    const std::vector<std::pair<QStringList, double>> cases{
        {{"tolvenor", "--probe-jobs"}, 60},
        {{"tolvenor", "--probe-jobs", "5"}, 5},
        {{"tolvenor", "--probe-jobs", "2.5", "--probe-jobs", "9"}, 2.5},
        {{"tolvenor", "--probe-jobs", "soon"}, 60},
        {{"tolvenor", "--probe-jobs", "nan"}, 60},
        {{"tolvenor", "--probe-jobs", "-3"}, -3},
    };
    for (const auto& [args, seconds] : cases)
        EXPECT_EQ(JobsProbe::seconds(args), seconds) << args.join(' ').toStdString();
}

TEST(JobsProbe, ZeroSecondsPrintsOnlyTheHoldersAndExits) {
    SKIP_WHERE_OWN_PATH_NAMES_AN_AGENT();
    ChildProcess holder("/bin/sleep", {"30"});
    platform::FakeSleepHolders fake;
    // The fake reports the child as the only sleep holder; install(nullptr) after the capture
    // removes it again.
    fake.set({holder.pid()});
    platform::SleepHolders::install(&fake);
    testing::internal::CaptureStdout();
    const auto code = DebugCLI::handle({"tolvenor", "--probe-jobs", "0"});
    const std::string out = testing::internal::GetCapturedStdout();
    platform::SleepHolders::install(nullptr);
    EXPECT_EQ(code, 0);
    // With zero seconds the output is only the holders line, naming the process by its program
    // name and pid.
    EXPECT_EQ(out, "holding now: sleep pid " + std::to_string(holder.pid()) + " \n");
}
