/*
 * Runs the command-line cloud probes. Each public entry hands its work to drive, which opens the
 * app's container and runs a local event loop. It returns the code set by Run::finish, or the
 * timeout code when the limit timer quits the loop first. The work is a chain of asynchronous
 * database calls: each callback is wrapped by live and starts the next step itself. The Run is
 * shared by drive and every pending callback, so it can outlive drive, while its container and
 * loop pointers cannot.
 */
#include "app/CloudProbes.h"

#include "platform/CloudService.h"

#include <cstdio>
#include <memory>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUuid>

using platform::CloudDatabase;
using platform::CloudError;
using platform::CloudRecord;
using platform::CloudResult;
using platform::CloudSubscription;

namespace CloudProbes {
namespace {

// Flushes after every line so each result is visible at once, even if the process ends right
// after.
void print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One probe's run: the database, the answer it ends with, and whether it is over (answers
// that come after the time limit print nothing). Plain data: it may outlive the probe inside
// an answer that never comes.
struct Run {
    platform::CloudContainer* container = nullptr;
    CloudDatabase* database = nullptr;
    QEventLoop* loop = nullptr;
    std::optional<int> code;
    bool over = false;

    CloudDatabase& db() { return *database; }
    // Only the first call counts: it stores the code drive returns and quits the loop; later calls
    // change nothing.
    void finish(int exitCode) {
        if (over) return;
        over = true;
        code = exitCode;
        loop->quit();
    }
};

// Opens the app's container, starts `work` and runs the event loop until the work finishes
// the run or the limit passes; the exit code of whichever came first. The container is let go
// on return, which drops the answers still on their way.
int drive(int limitMs, int timeoutCode, const std::function<void(std::shared_ptr<Run>)>& work) {
    // Held for the whole of drive; the Run keeps only raw pointers into it.
    const std::shared_ptr<platform::CloudContainer> container =
        platform::CloudService::current().container(platform::CloudService::appContainer());
    QEventLoop loop;
    auto run = std::make_shared<Run>();
    run->container = container.get();
    run->database = &container->privateDatabase();
    run->loop = &loop;
    // The limit quits the loop without setting a code, which makes drive return timeoutCode.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    // The work starts once the loop runs, as the answers do.
    QTimer::singleShot(0, &loop, [work, run] { work(run); });
    loop.exec();
    // Set after exec so answers that arrive later are skipped by live and never reach finish
    // through the destroyed loop.
    run->over = true;
    // E.g. dumpStatus whose limit passes before the registry answers: code is empty, so it returns
    // 1; the other probes return 0 either way.
    return run->code.value_or(timeoutCode);
}

// Runs `step` unless the run is over.
template <typename F> auto live(const std::shared_ptr<Run>& run, F step) {
    // The wrapper holds the Run by shared pointer, keeping it alive for as long as the database
    // keeps the callback.
    return [run, step = std::move(step)](auto&&... args) {
        if (!run->over) step(std::forward<decltype(args)>(args)...);
    };
}

// A subscription that fires when an Event record is created; its alert takes the record's title
// and body fields as localization arguments. armPush and the subscription probe use it under
// different ids.
CloudSubscription eventSubscription(const QString& id) {
    CloudSubscription s;
    s.subscriptionID = id;
    s.recordType = QStringLiteral("Event");
    s.firesOn = CloudSubscription::onRecordCreation;
    CloudSubscription::NotificationInfo info;
    info.titleLocalizationKey = QStringLiteral("EVENT_TITLE");
    info.titleLocalizationArgs = {QStringLiteral("title")};
    info.alertLocalizationKey = QStringLiteral("EVENT_BODY");
    info.alertLocalizationArgs = {QStringLiteral("body")};
    info.soundName = QStringLiteral("default");
    s.notificationInfo = info;
    return s;
}

// Upper-case, without braces; gives each test event a record name of its own.
QString newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---- --dump-status ----

void dumpNext(const std::shared_ptr<Run>& run, QStringList ids, std::shared_ptr<QJsonArray> out) {
    // End of the chain: all ids fetched, so the collected array is printed and the run finishes.
    if (ids.isEmpty()) {
        // Qt writes an empty array over two lines; "[]" is what anyone reading JSON expects.
        QByteArray text =
            out->isEmpty() ? QByteArray("[]") : QJsonDocument(*out).toJson(QJsonDocument::Indented);
        // print adds its own newline, so the trailing ones from toJson are dropped.
        while (text.endsWith('\n'))
            text.chop(1);
        print(QString::fromUtf8(text));
        return run->finish(0);
    }
    // ids is a copy; each callback captures the shortened list, so machines are fetched one at a
    // time in registry order, e.g. [a, b] fetches mac-status-a, then dumpNext with [b].
    const QString id = ids.takeFirst();
    run->db().fetch(QStringLiteral("mac-status-") + id,
                    live(run, [run, ids, out](const CloudResult<CloudRecord>& got) {
                        // One failed fetch ends the whole dump with exit code 0 and prints none of
                        // the entries collected so far.
                        if (!got.ok()) {
                            print(QStringLiteral("dump-status failed: ") + got.error().text);
                            return run->finish(0);
                        }
                        // A record with no "json" field, or with text that is neither an object
                        // nor an array, is skipped and the dump goes on.
                        if (const auto json = got.value().string(QStringLiteral("json"))) {
                            const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8());
                            if (doc.isObject())
                                out->append(doc.object());
                            else if (doc.isArray())
                                out->append(doc.array());
                        }
                        dumpNext(run, ids, out);
                    }));
}

// The registry read: every machine it lists. No registry yet (no machine has published one)
// means nobody is registered, which is an empty list, not a failure.
void dumpRegistered(const std::shared_ptr<Run>& run, const CloudResult<CloudRecord>& registry) {
    QStringList ids;
    // A registry without a machineIDs list also gives an empty list.
    if (registry.ok()) {
        ids = registry.value().stringList(QStringLiteral("machineIDs")).value_or(QStringList());
    } else if (!registry.error().is(CloudError::unknownItem)) {
        print(QStringLiteral("dump-status failed: ") + registry.error().text);
        return run->finish(0);
    }
    dumpNext(run, ids, std::make_shared<QJsonArray>());
}

// ---- --debug-cloud ----

const QStringList probeTypes = {QStringLiteral("MachineStatus"), QStringLiteral("Registry"),
                                QStringLiteral("Event"), QStringLiteral("Command")};

// Last step of debug-cloud: the plain Event query, then the same query with a sort on ts, then
// finish.
void debugQueries(const std::shared_ptr<Run>& run) {
    CloudDatabase::Query plain;
    plain.recordType = QStringLiteral("Event");
    plain.resultsLimit = 3;
    run->db().perform(
        plain, live(run, [run, plain](const CloudResult<std::vector<CloudRecord>>& r) {
            if (r.ok())
                print(QStringLiteral("query Event: OK (%1 records)").arg(r.value().size()));
            else
                print(QStringLiteral("query Event FAILED: ") + r.error().text);
            // A copy of plain, so the two queries differ only in their sort.
            CloudDatabase::Query sorted = plain;
            sorted.sort = CloudDatabase::Query::Sort{QStringLiteral("ts"), false};
            run->db().perform(
                sorted, live(run, [run](const CloudResult<std::vector<CloudRecord>>& s) {
                    if (s.ok())
                        print(QStringLiteral("query Event sorted by ts: OK (%1)")
                                  .arg(s.value().size()));
                    else
                        print(QStringLiteral("query Event sorted FAILED: ") + s.error().text);
                    run->finish(0);
                }));
        }));
}

// Whether the save works or not, the chain goes on to the queries; only a successful save is
// followed by a removal.
void debugSubscriptionProbe(const std::shared_ptr<Run>& run) {
    const QString id = QStringLiteral("mundle-events-probe");
    run->db().saveSubscription(
        eventSubscription(id), live(run, [run, id](const CloudResult<CloudSubscription>& r) {
            if (!r.ok()) {
                print(QStringLiteral("subscription-probe: BLOCKED (") + r.error().text +
                      QStringLiteral(")"));
                return debugQueries(run);
            }
            print(QStringLiteral("subscription-probe: OK"));
            // A failed removal is not reported.
            run->db().deleteSubscription(
                id, live(run, [run](const std::optional<CloudError>&) { debugQueries(run); }));
        }));
}

// Walks probeTypes by index, one save at a time, then moves on to the subscription probe. Every
// write uses the fixed name probe-<type>, so repeated runs target the same records.
void debugWrites(const std::shared_ptr<Run>& run, int index) {
    if (index >= probeTypes.size()) return debugSubscriptionProbe(run);
    const QString type = probeTypes[index];
    CloudRecord record(type, QStringLiteral("probe-") + type);
    record.set(QStringLiteral("ts"), QDateTime::currentDateTimeUtc());
    // A failed write prints its error text in place of OK, and the chain still continues.
    run->db().save(record, live(run, [run, index, type](const CloudResult<CloudRecord>& r) {
                       print(QStringLiteral("write ") + type + QStringLiteral(": ") +
                             (r.ok() ? QStringLiteral("OK") : r.error().text));
                       debugWrites(run, index + 1);
                   }));
}

// A failed fetch prints an empty list, just as a registry with no machines does, and the writes
// follow in both cases.
void debugRegistry(const std::shared_ptr<Run>& run) {
    run->db().fetch(
        QStringLiteral("machine-registry"), live(run, [run](const CloudResult<CloudRecord>& got) {
            QStringList quoted;
            if (got.ok())
                for (const QString& id :
                     got.value().stringList(QStringLiteral("machineIDs")).value_or(QStringList()))
                    quoted << u'"' + id + u'"';
            print(QStringLiteral("registry machines: [") + quoted.join(QStringLiteral(", ")) +
                  QStringLiteral("]"));
            debugWrites(run, 0);
        }));
}

} // namespace

// The only probe that returns 1 when its limit passes.
int dumpStatus(int limitMs) {
    return drive(limitMs, 1, [](const std::shared_ptr<Run>& run) {
        run->db().fetch(
            QStringLiteral("machine-registry"),
            live(run, [run](const CloudResult<CloudRecord>& got) { dumpRegistered(run, got); }));
    });
}

// Fetches the existing command record first so that the write updates it; a failed fetch of any
// kind starts a new Command record under the same name.
int sendCommand(const QString& machineID, const QString& action, int limitMs) {
    return drive(limitMs, 0, [machineID, action](const std::shared_ptr<Run>& run) {
        const QString name = QStringLiteral("command-") + machineID;
        run->db().fetch(
            name, live(run, [run, name, machineID, action](const CloudResult<CloudRecord>& got) {
                CloudRecord record =
                    got.ok() ? got.value() : CloudRecord(QStringLiteral("Command"), name);
                record.set(QStringLiteral("action"), action);
                record.set(QStringLiteral("ts"), QDateTime::currentDateTimeUtc());
                // The record is written with every key saved, so the action and ts set above
                // replace what the record held.
                run->db().modify(
                    {record}, CloudDatabase::SavePolicy::allKeys, true,
                    live(run, [run, machineID,
                               action](const CloudResult<CloudDatabase::PerRecord>& r) {
                        if (r.ok())
                            print(QStringLiteral("command ") + action + QStringLiteral(" \u2192 ") +
                                  machineID + QStringLiteral(": written OK"));
                        else
                            print(QStringLiteral("command write FAILED: ") + r.error().text);
                        run->finish(0);
                    }));
            }));
    });
}

int fireEvent(int limitMs) {
    return drive(limitMs, 0, [](const std::shared_ptr<Run>& run) {
        // A fresh name on every run, so each fire creates a new Event record, which is what the
        // event subscription fires on.
        CloudRecord record(QStringLiteral("Event"), QStringLiteral("event-test-") + newUUID());
        record.set(QStringLiteral("title"), QStringLiteral("Tolvenor test"));
        record.set(QStringLiteral("body"), QStringLiteral("Your computer can reach this phone."));
        record.set(QStringLiteral("ts"), QDateTime::currentDateTimeUtc());
        run->db().save(record, live(run, [run](const CloudResult<CloudRecord>& r) {
                           print(r.ok() ? QStringLiteral("event fired OK")
                                        : QStringLiteral("event failed: ") + r.error().text);
                           run->finish(0);
                       }));
    });
}

// Uses the fixed id mundle-events-v1, so repeated arming saves the same subscription.
int armPush(int limitMs) {
    return drive(limitMs, 0, [](const std::shared_ptr<Run>& run) {
        run->db().saveSubscription(
            eventSubscription(QStringLiteral("mundle-events-v1")),
            live(run, [run](const CloudResult<CloudSubscription>& r) {
                print(r.ok() ? QStringLiteral("arm-push: subscription created OK")
                             : QStringLiteral("arm-push FAILED: ") + r.error().text);
                run->finish(0);
            }));
    });
}

// Order of the chain: account status, subscriptions, registry, probe writes, subscription probe,
// queries. An error in either of the first two ends it early.
int debugCloud(int limitMs) {
    return drive(limitMs, 0, [](const std::shared_ptr<Run>& run) {
        run->container->accountStatus(
            live(run, [run](const CloudResult<platform::CloudAccountStatus>& status) {
                if (!status.ok()) {
                    print(QStringLiteral("debug-cloud error: ") + status.error().text);
                    return run->finish(0);
                }
                // Prints the raw enum value as a number.
                print(QStringLiteral("account: %1 (1=available)").arg(int(status.value())));
                run->db().fetchAllSubscriptions(
                    live(run, [run](const CloudResult<std::vector<CloudSubscription>>& subs) {
                        if (!subs.ok()) {
                            print(QStringLiteral("debug-cloud error: ") + subs.error().text);
                            return run->finish(0);
                        }
                        print(QStringLiteral("subscriptions: %1").arg(subs.value().size()));
                        // A subscription without a record type shows "?".
                        for (const CloudSubscription& s : subs.value())
                            print(QStringLiteral(" - ") + s.subscriptionID + u' ' +
                                  s.recordType.value_or(QStringLiteral("?")) +
                                  QStringLiteral(" info: ") +
                                  (s.notificationInfo ? QStringLiteral("visible")
                                                      : QStringLiteral("none")));
                        debugRegistry(run);
                    }));
            }));
    });
}

} // namespace CloudProbes
