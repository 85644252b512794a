// `--push-widget` as a real child process: a hand-written relay on 127.0.0.1 gets the push and
// the relay's line is printed; without a phone's token nothing is sent.
#include "cloud/WidgetPusher.h"
#include "platform/CloudService.h"
#include "platform/fake/InjectingCloudContainer.h"
#include "platform/linux/SQLiteCloudContainer.h"

#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include "support/PrivateProgram.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// code stays -1 unless the child's run is recorded; out and err hold everything the child printed.
struct ProbeRun {
    int code = -1;
    QByteArray out, err;
};

// A private home whose hand-written relay is `server`, with the phone's token entries in the
// store the program opens there (none: no token record), and one `--push-widget` run in it.
ProbeRun pushWidget(LocalHttpServer& server, const QByteArray& secret,
                    const std::optional<QStringList>& tokenEntries) {
    // The temporary home, with its config and store, is deleted when this function returns, after
    // the child has exited.
    QTemporaryDir home;
    EXPECT_TRUE(home.isValid());
    const QString support = home.path() + "/Library/Application Support/Tolvenor";
    QDir().mkpath(support);
    QFile config(support + "/widget-push.json");
    EXPECT_TRUE(config.open(QIODevice::WriteOnly));
    // The secret is put into the JSON unescaped, so it must hold no quote or backslash.
    config.write("{\"relayURL\":\"" + server.baseUrl().toUtf8() + "/relay\",\"relaySecret\":\"" +
                 secret + "\"}");
    config.close();
    // nullopt leaves the store without a token record; an empty list writes the record with no
    // entries.
    if (tokenEntries) {
        // The store is opened on the SQLite file under this home, where the child's store is read
        // from, and it is closed at the end of this block, before the child starts.
        platform::InjectingCloudContainer store(std::make_shared<platform::SQLiteCloudContainer>(
            platform::CloudService::appContainer(),
            home.path() + "/.local/share/Tolvenor/iCloud.app.tolvenor.sqlite"));
        platform::CloudRecord tokens("WidgetTokens", "widget-tokens");
        tokens.set("tokens", *tokenEntries);
        EXPECT_TRUE(store.seed(tokens));
    }

    QProcess child;
    child.setProcessEnvironment(privateProgramEnvironment(home.path(), WidgetPushes::asConfigured));
    child.start(TOLVENOR_BINARY, {"--push-widget"});
    EXPECT_TRUE(child.waitForStarted(10000));
    // Polls for up to 60 s for the child to exit; its output is read only afterwards.
    EXPECT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    return {child.exitCode(), child.readAllStandardOutput(), child.readAllStandardError()};
}

} // namespace

TEST(WidgetPushProbe, PrintsTheHandWrittenRelaysLine) {
    LocalHttpServer server;
    server.setHandler([](const auto&) { return LocalHttpServer::Response{200, "queued 1"}; });
    const QByteArray secret = "probe-secret-31337";
    // As the request check below shows, the entry's middle field becomes "env" and its last field
    // becomes "token".
    const ProbeRun run = pushWidget(server, secret, QStringList{"phone|production|0123abcd4567"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "relay 200: queued 1\n");
    // The secret must reach the relay only in the request header, never in the child's output.
    EXPECT_FALSE(run.out.contains(secret));
    EXPECT_FALSE(run.err.contains(secret));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.target, "/relay");
    EXPECT_EQ(request.header("x-relay-secret"), secret);
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object().value("tokens").toArray(),
              QJsonArray{QJsonObject({{"env", "production"}, {"token", "0123abcd4567"}})});
}

TEST(WidgetPushProbe, WithoutAPhonesTokenNothingIsSentAndItSaysWhy) {
    LocalHttpServer server;
    // Both a missing record and an empty list must print the no-tokens line.
    for (const auto& entries : {std::optional<QStringList>(), std::optional(QStringList{})}) {
        const ProbeRun run = pushWidget(server, "s", entries);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QByteArray(WidgetPusher::noTokensLine) + "\n");
    }
    // One server serves both runs, so an empty log shows that neither run sent anything.
    EXPECT_TRUE(server.requests().empty());
}
