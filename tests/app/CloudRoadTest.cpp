// The whole road on one machine with two processes of the real program: the app running
// headless writes its status record, a second process writes a phone command for it, and the
// status record read back shows the command carried out.

#include "support/PrivateProgram.h"
#include "platform/Bundle.h"
#include "platform/Defaults.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct SwitchRun {
    int code = -1;
    QString out;
};

SwitchRun runSwitch(const QProcessEnvironment& env, const QStringList& arguments) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(TOLVENOR_BINARY, arguments);
    if (!p.waitForFinished(30000)) return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// This machine's entry in a `--dump-status` print-out, if it is there.
std::optional<QJsonObject> entryOf(const QString& dump, const QString& id) {
    const QJsonDocument doc = QJsonDocument::fromJson(dump.toUtf8());
    for (const QJsonValue& v : doc.array())
        if (v.toObject().value("machineID") == id) return v.toObject();
    return std::nullopt;
}

} // namespace

TEST(CloudRoad, ACommandFromAnotherProcessShowsInTheStatusRecord) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString id = "e2e0beef";
    platform::JsonFileDefaults(home.path() + "/.config/Tolvenor/" + Bundle::identifier() + ".json")
        .set("machineID", id);
    const QProcessEnvironment env = privateProgramEnvironment(home.path());

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(TOLVENOR_BINARY, {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // The app's first tick registers it and writes its status record.
    QElapsedTimer clock;
    clock.start();
    std::optional<QJsonObject> entry;
    while (!entry && clock.elapsed() < 60000 && app.state() == QProcess::Running) {
        entry = entryOf(runSwitch(env, {"--dump-status"}).out, id);
        if (!entry) QThread::msleep(250);
    }
    ASSERT_TRUE(entry) << "the app never wrote its status record";
    EXPECT_EQ(entry->value("holding"), false);

    const SwitchRun sent = runSwitch(env, {"--send-command", id, "/hold/on"});
    EXPECT_EQ(sent.code, 0);
    EXPECT_EQ(sent.out, "command /hold/on \u2192 " + id + ": written OK\n");

    // Carried out within 4 s, then written by the next tick (at most 15 s later).
    clock.restart();
    bool holding = false;
    while (!holding && clock.elapsed() < 60000 && app.state() == QProcess::Running) {
        const SwitchRun dump = runSwitch(env, {"--dump-status"});
        ASSERT_EQ(dump.code, 0) << dump.out.toStdString();
        entry = entryOf(dump.out, id);
        holding = entry && entry->value("holding") == true;
        if (!holding) QThread::msleep(500);
    }
    EXPECT_TRUE(holding) << "no status record with holding true after the command";
    if (entry) {
        EXPECT_EQ(entry->value("cloud"), "syncing");
    }

    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitCode(), 0);
}
