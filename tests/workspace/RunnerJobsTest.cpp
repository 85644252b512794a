#include "workspace/RunnerJobs.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A job message with the given context entries, as the runner logs it.
QByteArray headerLog(const QString& display, const QString& entries) {
    return QStringLiteral("[2026-09-23 12:49:07Z INFO Worker] Job message:\n"
                          "{\n  \"jobDisplayName\": \"%1\",\n  \"contextData\": {\"github\": "
                          "{\"t\": 2, \"d\": [%2]}}\n}\n"
                          "[2026-09-23 12:49:08Z INFO Worker] Waiting.\n")
        .arg(display, entries)
        .toUtf8();
}

QString d(const char* k, const char* v) {
    return QStringLiteral(R"({"k": "%1", "v": "%2"})")
        .arg(QLatin1StringView(k), QLatin1StringView(v));
}

QByteArray resultLine(const char* word, const char* time = "2026-09-23 12:55:00") {
    return QByteArray("[") + time +
           "Z INFO JobRunner] Job result after all job steps finish: " + word + "\n";
}

class RunnerFolder {
public:
    RunnerFolder() { QDir().mkpath(diag()); }
    QString path() const { return dir_.path(); }
    QString diag() const { return dir_.path() + "/_diag"; }
    QString write(const QString& name, const QByteArray& content) const {
        QFile f(diag() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return f.fileName();
    }
    // A log named after its stamp, holding a header for `job` and, when given, a result.
    QString log(const char* stamp, const char* job, const char* result = nullptr) const {
        QByteArray text = headerLog(QString::fromLatin1(job), d("workflow", "CI"));
        if (result) text += resultLine(result);
        return write(QStringLiteral("Worker_%1-utc.log").arg(QLatin1StringView(stamp)), text);
    }

private:
    QTemporaryDir dir_;
};

} // namespace

TEST(RunnerJobs, SelfTestPasses) {
    testing::internal::CaptureStdout();
    const bool passed = RunnerJobs::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed) << out;
    EXPECT_EQ(QString::fromStdString(out).count(QStringLiteral("PASS RunnerJobs: ")), 7) << out;
}

TEST(RunnerJobs, HeaderBranchAndPullRequest) {
    struct Case {
        QString entries;
        std::optional<QString> branch;
        std::optional<qint64> pr;
    };
    const Case cases[] = {
        {d("ref_name", "main"), QStringLiteral("main"), std::nullopt},
        {d("ref_name", "1903/merge") + ", " + d("head_ref", "feat/x"), QStringLiteral("feat/x"),
         1903},
        {d("ref_name", "1903/merge"), std::nullopt, 1903},
        {d("ref_name", "feat/merge"), QStringLiteral("feat/merge"), std::nullopt},
        {d("ref_name", "/merge"), QStringLiteral("/merge"), std::nullopt},
        {d("ref_name", "+12/merge"), std::nullopt, 12},
        {d("ref_name", " 12/merge"), QStringLiteral(" 12/merge"), std::nullopt},
        {d("ref_name", "99999999999999999999/merge"), QStringLiteral("99999999999999999999/merge"),
         std::nullopt},
        // An empty value counts as missing; a later key replaces an earlier one.
        {d("head_ref", "") + ", " + d("ref_name", "main"), QStringLiteral("main"), std::nullopt},
        {d("ref_name", "a") + ", " + d("ref_name", "b"), QStringLiteral("b"), std::nullopt},
        {R"({"k": 3, "v": "x"}, "junk", )" + d("ref_name", "main"), QStringLiteral("main"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto job = RunnerJobs::header(QString::fromUtf8(headerLog("Build", c.entries)),
                                            "Worker_20260923-124907-utc.log");
        ASSERT_TRUE(job) << c.entries.toStdString();
        EXPECT_EQ(job->branch, c.branch) << c.entries.toStdString();
        EXPECT_EQ(job->pr, c.pr) << c.entries.toStdString();
    }
}

TEST(RunnerJobs, HeaderFieldsAndFailures) {
    const QString file = "Worker_20260923-124907-utc.log";
    auto job =
        RunnerJobs::header(QString::fromUtf8(headerLog("Lint", d("run_number", "n/a") + ", " +
                                                                   d("event_name", "push"))),
                           file);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->name, "Lint");
    EXPECT_FALSE(job->run);
    EXPECT_EQ(job->event, "push");
    EXPECT_FALSE(job->workflow);
    EXPECT_EQ(job->started, at(2026, 9, 23, 12, 49, 7));
    EXPECT_FALSE(job->result);
    EXPECT_FALSE(job->ended);

    // No valid stamp in the file name: still a job, without a start.
    job = RunnerJobs::header(QString::fromUtf8(headerLog("Lint", "")), "Worker_2026.log");
    ASSERT_TRUE(job);
    EXPECT_FALSE(job->started);
    EXPECT_FALSE(RunnerJobs::header(QString::fromUtf8(headerLog("Lint", "")),
                                    "Worker_20261323-124907-utc.log")
                     ->started);

    // The object may run to the end of the text; without context the job has its name only.
    job = RunnerJobs::header("noise\n] Job message:\n{\"jobDisplayName\": \"Only\"}", "x");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->name, "Only");
    EXPECT_FALSE(job->branch);

    const char* notJobs[] = {
        "] Job message:\n{\"jobDisplayName\": \"\"}",
        "] Job message:\n{\"jobDisplayName\": 7}",
        "] Job message:\n[1, 2]",
        "] Job message: {\"jobDisplayName\": \"x\"}", // no line feed after the mark
        "] Job message:\n{\"jobDisplayName\": \"Ver",
    };
    for (const char* text : notJobs)
        EXPECT_FALSE(RunnerJobs::header(text, "x")) << text;
}

TEST(RunnerJobs, ResultLines) {
    auto r = RunnerJobs::result(
        "[2026-09-23 12:49:42Z INFO JobRunner] Job result after all job steps finish:   "
        "Succeeded  \n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result, "Succeeded");
    EXPECT_EQ(r->at, at(2026, 9, 23, 12, 49, 42));

    // The last result line counts, even when its word is empty.
    EXPECT_FALSE(RunnerJobs::result(QString::fromUtf8(
        resultLine("Failed") + "[2026-09-23 12:50:00Z INFO JobRunner] Job result after all job "
                               "steps finish: \t\n")));
    r = RunnerJobs::result(QString::fromUtf8(resultLine("Failed") + resultLine("Canceled")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result, "Canceled");

    // A line cut at its start (the tail began mid-line) has no time but still a result.
    r = RunnerJobs::result("12:49:42Z INFO JobRunner] Job result after all job steps finish: "
                           "Failed");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result, "Failed");
    EXPECT_FALSE(r->at);
}

TEST(RunnerJobs, OnlyWorkerLogsNewestFirst) {
    RunnerFolder runner;
    runner.log("20260923-124907", "Newest");
    runner.log("20260922-124907", "Older");
    // A finished job in a log of another kind must not be taken for the runner's last job.
    runner.write("Runner_20260923-130000-utc.log",
                 headerLog("Other", "") + resultLine("Succeeded"));
    runner.write("Worker_20260923-140000-utc.txt",
                 headerLog("Other", "") + resultLine("Succeeded"));

    RunnerJobs::Jobs jobs = RunnerJobs::jobs(runner.path(), true);
    ASSERT_TRUE(jobs.current);
    EXPECT_EQ(jobs.current->name, "Newest");
    EXPECT_FALSE(jobs.last);

    EXPECT_FALSE(RunnerJobs::jobs(runner.path() + "/missing", true).current);
}

TEST(RunnerJobs, CurrentAndLast) {
    RunnerFolder runner;
    runner.log("20260923-124907", "Running");
    runner.log("20260922-100000", "Done", "Failed");
    runner.log("20260921-100000", "Earlier", "Succeeded");

    RunnerJobs::Jobs jobs = RunnerJobs::jobs(runner.path(), true);
    ASSERT_TRUE(jobs.current);
    EXPECT_EQ(jobs.current->name, "Running");
    EXPECT_FALSE(jobs.current->result);
    ASSERT_TRUE(jobs.last);
    EXPECT_EQ(jobs.last->name, "Done");
    EXPECT_EQ(jobs.last->result, "Failed");
    EXPECT_EQ(jobs.last->ended, at(2026, 9, 23, 12, 55, 0));
    EXPECT_EQ(jobs.last->started, at(2026, 9, 22, 10, 0, 0));

    // Without a worker the unfinished newest job is no current job.
    jobs = RunnerJobs::jobs(runner.path(), false);
    EXPECT_FALSE(jobs.current);
    ASSERT_TRUE(jobs.last);
    EXPECT_EQ(jobs.last->name, "Done");

    // Once the newest log has its result, it is the last job whatever the worker does.
    QFile f(runner.diag() + "/Worker_20260923-124907-utc.log");
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(resultLine("Succeeded", "2026-09-23 13:00:01"));
    f.close();
    jobs = RunnerJobs::jobs(runner.path(), true);
    EXPECT_FALSE(jobs.current);
    ASSERT_TRUE(jobs.last);
    EXPECT_EQ(jobs.last->name, "Running");
    EXPECT_EQ(jobs.last->ended, at(2026, 9, 23, 13, 0, 1));
}

TEST(RunnerJobs, OnlyTheNewestFourLogs) {
    RunnerFolder runner;
    runner.log("20260905-100000", "Fifth", "Succeeded");
    for (const char* stamp :
         {"20260906-100000", "20260907-100000", "20260908-100000", "20260909-100000"})
        runner.log(stamp, "Unfinished");
    const RunnerJobs::Jobs jobs = RunnerJobs::jobs(runner.path(), false);
    EXPECT_FALSE(jobs.current);
    EXPECT_FALSE(jobs.last);
}

TEST(RunnerJobs, LogsThatAreNotRegularFilesAreSkipped) {
    RunnerFolder runner;
    runner.log("20260901-100000", "Done", "Succeeded");
    ASSERT_EQ(::mkfifo(QFile::encodeName(runner.diag() + "/Worker_20260903-100000-utc.log"), 0600),
              0);
    QDir().mkpath(runner.diag() + "/Worker_20260902-100000-utc.log");
    // Bytes that are not UTF-8 ahead of the header are replaced, not rejected.
    runner.write("Worker_20260904-100000-utc.log", "\xff\xfe junk\n" + headerLog("Mixed", ""));

    const RunnerJobs::Jobs jobs = RunnerJobs::jobs(runner.path(), true);
    ASSERT_TRUE(jobs.current);
    EXPECT_EQ(jobs.current->name, "Mixed");
    ASSERT_TRUE(jobs.last);
    EXPECT_EQ(jobs.last->name, "Done");
}

TEST(RunnerJobs, ResultIsReadFromTheLastSixteenKiB) {
    RunnerFolder runner;
    auto padded = [](QByteArray head, qsizetype size) {
        head += resultLine("Failed");
        while (head.size() < size)
            head += "[2026-09-23 12:49:42Z INFO Worker] padding line\n";
        head.truncate(size);
        return head;
    };
    // 10000 bytes: read whole, so the result near the start is found.
    const QString small = runner.write("Worker_a.log", padded(headerLog("Small", ""), 10000));
    EXPECT_TRUE(RunnerJobs::LogCache::shared().result(small));
    // 40960 bytes: only bytes from 24576 on are read, so a result before that is not seen...
    const QString large = runner.write("Worker_b.log", padded(headerLog("Large", ""), 40960));
    EXPECT_FALSE(RunnerJobs::LogCache::shared().result(large));
    // ...and one in the last 16 KiB is, even when the read starts in the middle of its line.
    QByteArray text = padded(headerLog("Cut", ""), 40960 - 20);
    text.truncate(24576 - 30);
    text += resultLine("Canceled");
    while (text.size() < 40960)
        text += "x";
    const QString cut = runner.write("Worker_c.log", text);
    const auto found = RunnerJobs::LogCache::shared().result(cut);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->result, "Canceled");
    EXPECT_FALSE(found->at); // its time lay before the part that was read
}

TEST(RunnerJobs, CacheKeepsFoundValuesOnlyAndEmptiesAtTheLimit) {
    RunnerFolder runner;
    RunnerJobs::LogCache cache;
    const QString path = runner.write("Worker_x.log", "[2026-09-23 12:49:07Z INFO Worker] start\n");
    EXPECT_FALSE(cache.header(path));
    EXPECT_EQ(cache.headerCount(), 0u);
    runner.write("Worker_x.log", headerLog("Later", ""));
    ASSERT_TRUE(cache.header(path));
    // A found header stays, even after the file is gone.
    QFile::remove(path);
    EXPECT_EQ(cache.header(path)->name, "Later");

    for (int i = 1; i < 65; ++i)
        ASSERT_TRUE(cache.header(
            runner.write(QStringLiteral("Worker_%1.log").arg(i), headerLog("Job", ""))));
    EXPECT_EQ(cache.headerCount(), 65u);
    ASSERT_TRUE(cache.header(runner.write("Worker_66.log", headerLog("Job", ""))));
    EXPECT_EQ(cache.headerCount(), 1u);
}
