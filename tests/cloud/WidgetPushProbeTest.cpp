// `--push-widget` as a real child process: a hand-written relay on 127.0.0.1 gets the push and
// the relay's line is printed.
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

} // namespace

TEST(WidgetPushProbe, PrintsTheHandWrittenRelaysLine) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    LocalHttpServer server;
    server.setHandler([](const auto&) { return LocalHttpServer::Response{200, "queued 1"}; });
    const QByteArray secret = "probe-secret-31337";
    const QString support = home.path() + "/Library/Application Support/Tolvenor";
    QDir().mkpath(support);
    QFile config(support + "/widget-push.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("{\"relayURL\":\"" + server.baseUrl().toUtf8() + "/relay\",\"relaySecret\":\"" +
                 secret + "\"}");
    config.close();
    {
        // The phone's token, in the store the program opens in that home.
        platform::InjectingCloudContainer store(std::make_shared<platform::SQLiteCloudContainer>(
            platform::CloudService::appContainer(),
            home.path() + "/.local/share/Tolvenor/iCloud.app.tolvenor.sqlite"));
        platform::CloudRecord tokens("WidgetTokens", "widget-tokens");
        tokens.set("tokens", QStringList{"phone|production|0123abcd4567"});
        ASSERT_TRUE(store.seed(tokens));
    }

    QProcess child;
    child.setProcessEnvironment(privateProgramEnvironment(home.path(), WidgetPushes::asConfigured));
    child.start(TOLVENOR_BINARY, {"--push-widget"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 40000));
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out, "relay 200: queued 1\n");
    EXPECT_FALSE(out.contains(secret));
    EXPECT_FALSE(err.contains(secret));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto& request = server.requests()[0];
    EXPECT_EQ(request.target, "/relay");
    EXPECT_EQ(request.header("x-relay-secret"), secret);
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object().value("tokens").toArray(),
              QJsonArray{QJsonObject({{"env", "production"}, {"token", "0123abcd4567"}})});
}
