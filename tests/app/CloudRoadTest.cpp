// The whole road on one machine with two processes of the real program: the app running
// headless writes its status record, a second process writes a phone command for it, and the
// status record read back shows the command carried out.
//
// On a loaded machine every step can take much longer than usual, so nothing here is timed
// step by step: the test waits on the status record itself, read straight from the store
// file, and only one generous limit bounds the whole road.

#include "platform/Bundle.h"
#include "platform/Defaults.h"
#include "platform/linux/SQLiteCloudStore.h"
#include "support/PrivateProgram.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The limit for the whole road; a healthy run needs well under a minute.
constexpr int kRoadLimitMs = 240000;

class StatusRecord {
public:
    StatusRecord(const QString& home, const QString& id)
        : path_(home + "/.local/share/Tolvenor/iCloud.app.tolvenor.sqlite"), id_(id) {}

    // The machine's status as it stands in the store; none until the app has written it (or
    // while the app holds the file's write lock).
    std::optional<QJsonObject> read() {
        // The app makes the file; the test only ever opens one that is there.
        if (!store_) {
            if (!QFileInfo::exists(path_)) return std::nullopt;
            store_.emplace(path_);
        }
        const auto got = store_->fetch("mac-status-" + id_);
        if (!got.ok()) return std::nullopt;
        const QJsonDocument doc =
            QJsonDocument::fromJson(got.value().string("json").value_or(QString()).toUtf8());
        if (!doc.isObject()) return std::nullopt;
        return doc.object();
    }

private:
    QString path_, id_;
    std::optional<platform::SQLiteCloudStore> store_;
};

int remainingMs(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// Waits for `holds` while the app runs, reading no more than a few times a second so that the
// app's own writes are not crowded out; stops early when the app is gone.
bool waitOnRecord(StatusRecord& record, const QProcess& app, const QDeadlineTimer& deadline,
                  const std::function<bool(const QJsonObject&)>& holds) {
    QElapsedTimer sinceRead;
    bool found = false;
    waitUntil(
        [&] {
            if (app.state() != QProcess::Running) return true;
            if (sinceRead.isValid() && sinceRead.elapsed() < 200) return false;
            sinceRead.start();
            const std::optional<QJsonObject> status = record.read();
            found = status && holds(*status);
            return found;
        },
        remainingMs(deadline));
    return found;
}

} // namespace

TEST(CloudRoad, ACommandFromAnotherProcessShowsInTheStatusRecord) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString id = "e2e0beef";
    platform::JsonFileDefaults(home.path() + "/.config/Tolvenor/" + Bundle::identifier() + ".json")
        .set("machineID", id);
    const QProcessEnvironment env = privateProgramEnvironment(home.path());
    const QDeadlineTimer deadline(kRoadLimitMs);

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(TOLVENOR_BINARY, {});
    ASSERT_TRUE(app.waitForStarted(remainingMs(deadline)));

    // The app's first tick registers it and writes its status record.
    StatusRecord record(home.path(), id);
    std::optional<QJsonObject> first;
    ASSERT_TRUE(waitOnRecord(record, app, deadline, [&](const QJsonObject& status) {
        first = status;
        return true;
    })) << "the app never wrote its status record";
    EXPECT_EQ(first->value("holding"), false);

    // The phone's command, written by a second process. A write that meets the app's own
    // write lock for too long says so and is simply written again.
    const QString written = "command /hold/on \u2192 " + id + ": written OK\n";
    QString sent;
    while (sent != written && deadline.remainingTime() > 0 && app.state() == QProcess::Running) {
        QProcess sender;
        sender.setProcessEnvironment(env);
        sender.start(TOLVENOR_BINARY, {"--send-command", id, "/hold/on"});
        ASSERT_TRUE(sender.waitForFinished(remainingMs(deadline)));
        EXPECT_EQ(sender.exitCode(), 0);
        sent = QString::fromUtf8(sender.readAllStandardOutput());
    }
    ASSERT_EQ(sent, written);

    // Carried out within seconds, then written by the app's next tick. This home has no bus,
    // so nothing can grant the hold: the record says a manual hold is on and, truthfully, that
    // the computer is not held awake.
    std::optional<QJsonObject> after;
    EXPECT_TRUE(waitOnRecord(record, app, deadline, [&](const QJsonObject& status) {
        after = status;
        return status.value("manual") == true;
    })) << "no status record with the manual hold after the command";
    if (after) {
        EXPECT_EQ(after->value("cloud"), "syncing");
        EXPECT_EQ(after->value("holding"), false);
        EXPECT_NE(after->value("state"), "awake");
    }

    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(std::max(remainingMs(deadline), 30000)));
    EXPECT_EQ(app.exitCode(), 0);
}
