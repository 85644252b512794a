// `--analytics-probe` as a real child process of the built program, talking to a local server.

#include "platform/Bundle.h"

#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// exitCode stays -1 when the child fails to start, runs past the limit or crashes.
struct ProbeRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the program with `--analytics-probe`, serving `server` meanwhile.
ProbeRun probe(const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    // TOLVENOR_PROGRAM is the path of the built program, supplied by the build.
    child.start(QString::fromUtf8(TOLVENOR_PROGRAM), {QStringLiteral("--analytics-probe")});
    ProbeRun run;
    if (!child.waitForStarted(10000)) return run;
    // Polls instead of blocking in waitForFinished, so the in-process server can answer the child
    // meanwhile.
    waitUntil([&] { return child.state() == QProcess::NotRunning; }, 30000);
    // A child still running after the 30000 limit is killed and reported with exitCode -1.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    // A crash also reads as -1, so it can never pass as exit code 0.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.out = child.readAllStandardOutput();
    run.err = child.readAllStandardError();
    return run;
}

// Starts from the inherited environment but drops both analytics variables, so each test sets only
// the ones it means to.
QProcessEnvironment environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TOLVENOR_ANALYTICS_KEY");
    env.remove("TOLVENOR_ANALYTICS_HOST");
    return env;
}

} // namespace

TEST(AnalyticsProbe, SendsTheFirstCountsToTheHostOfTheEnvironmentAndNeverShowsTheKey) {
    LocalHttpServer server;
    const QString key = QStringLiteral("phc_probe_secret_4711");
    QProcessEnvironment env = environment();
    env.insert("TOLVENOR_ANALYTICS_KEY", key);
    env.insert("TOLVENOR_ANALYTICS_HOST", server.baseUrl());

    const ProbeRun run = probe(env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // One line per event, status then name, newest first.
    EXPECT_EQ(run.out, "sent    daily_ping\nsent    first_run\n");
    // The key must appear in neither stream, although it went out in every request body.
    EXPECT_FALSE(run.out.contains(key.toUtf8()));
    EXPECT_FALSE(run.err.contains(key.toUtf8()));
    ASSERT_EQ(server.requests().size(), 2u);
    for (const auto& r : server.requests())
        EXPECT_EQ(QJsonDocument::fromJson(r.body).object().value("api_key").toString(), key);
}

TEST(AnalyticsProbe, AServiceThatRefusesLeavesTheCountsWaitingAndExitsOne) {
    // The probe gives the service 15 seconds before it reports.
    LocalHttpServer server;
    server.setStatus(503);
    QProcessEnvironment env = environment();
    env.insert("TOLVENOR_ANALYTICS_KEY", "k");
    env.insert("TOLVENOR_ANALYTICS_HOST", server.baseUrl());
    const ProbeRun run = probe(env);
    // Exit code 1 reports that events are still waiting.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "WAITING daily_ping\nWAITING first_run\n");
    // The probe did try: the refusing server saw requests.
    EXPECT_FALSE(server.requests().empty());
}

TEST(AnalyticsProbe, WithoutAKeyItSaysSoAndExitsTwo) {
    LocalHttpServer server;
    QProcessEnvironment env = environment();
    env.insert("TOLVENOR_ANALYTICS_HOST", server.baseUrl());
    // An empty key counts as no key.
    env.insert("TOLVENOR_ANALYTICS_KEY", "");
    ProbeRun run = probe(env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "probe: no key (set TOLVENOR_ANALYTICS_KEY)\n");

    // Without the variable the build's key counts; this build has none unless configured.
    if (!Bundle::value("TolvenorAnalyticsKey")) {
        // Only checked when the build itself carries no key; otherwise the build's key would be
        // used.
        env.remove("TOLVENOR_ANALYTICS_KEY");
        run = probe(env);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "probe: no key (set TOLVENOR_ANALYTICS_KEY)\n");
    }

    // A plain-http host elsewhere is no usable endpoint either.
    env.insert("TOLVENOR_ANALYTICS_KEY", "k");
    // Plain http to a non-loopback host is turned away with the same message and exit code as a
    // missing key, and nothing reaches the server.
    env.insert("TOLVENOR_ANALYTICS_HOST", "http://ingest.example.com");
    run = probe(env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "probe: no key (set TOLVENOR_ANALYTICS_KEY)\n");
    EXPECT_TRUE(server.requests().empty());
}
