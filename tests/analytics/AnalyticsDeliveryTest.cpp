// Analytics against a real HTTP server on 127.0.0.1: what is posted, when, and what survives a
// relaunch or an unreachable service.

#include "analytics/Analytics.h"
#include "analytics/DefaultsAnalyticsStore.h"
#include "analytics/MemoryAnalyticsStore.h"
#include "analytics/URLSessionTransport.h"
#include "platform/Defaults.h"
#include "platform/Runtime.h"

#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include <ctime>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// The distinct_id every count-tier event carries; each delivery test compares posted events
// against it, and the detail test expects the install id in its place instead.
const QString anon = QStringLiteral("tolvenor-anonymous");

// A body that is not a JSON object parses to an empty object, so callers then see no "batch" and
// no keys rather than failing.
QJsonObject bodyOf(const LocalHttpServer::Request& r) {
    return QJsonDocument::fromJson(r.body).object();
}

// The event names of one request's batch, in order.
QStringList namesIn(const LocalHttpServer::Request& r) {
    QStringList out;
    // A missing or non-array "batch" gives an empty array, so such a request adds no names.
    for (const QJsonValue& e : bodyOf(r).value("batch").toArray())
        out << e.toObject().value("event").toString();
    return out;
}

// Joins the batch names of every captured request in arrival order, so a test can check the whole
// sequence however the events were split into POSTs.
QStringList allNames(const LocalHttpServer& server) {
    QStringList out;
    for (const auto& r : server.requests())
        out << namesIn(r);
    return out;
}

// An absent "analytics.queue" key counts as zero, which is one way a drained queue can read.
int queued(const AnalyticsStore& store) {
    auto v = store.object("analytics.queue");
    return v ? int(v->toList().size()) : 0;
}

// A service over `store` posting to `server`, count tier only unless `details`.
std::unique_ptr<Analytics> service(std::shared_ptr<AnalyticsStore> store,
                                   const LocalHttpServer& server, bool details = false,
                                   Analytics::Clock clock = {}) {
    // A real URLSessionTransport is used so requests actually reach the local server; "k" is the
    // key the body checks compare against, and tests that need to control the day pass their own
    // clock.
    return std::make_unique<Analytics>(std::move(store), QStringLiteral("k"), server.baseUrl(),
                                       details, std::make_shared<URLSessionTransport>(),
                                       std::move(clock));
}

// Waits until nothing is in flight and the queue is empty.
bool drained(const Analytics& a, const AnalyticsStore& store) {
    // Both conditions are needed: the queue can be empty while a POST is still in flight, and
    // sending can be false between batches while events remain queued. Returns false once the
    // 10000 limit passes, so the caller's ASSERT fails.
    return waitUntil([&] { return !a.sending() && queued(store) == 0; }, 10000);
}

} // namespace

TEST(AnalyticsDelivery, TheNoticePostsFirstRunThenDailyPingAndARelaunchDoesNotRepeatThem) {
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    platform::MemoryDefaults defaults;
    auto store = std::make_shared<DefaultsAnalyticsStore>(defaults);

    auto first = service(store, server);
    first->start(); // nothing before the notice
    EXPECT_EQ(queued(*store), 0);
    // Showing the notice is what starts counting: it queues first_run and daily_ping and sends
    // them.
    first->markNoticeShown();
    ASSERT_TRUE(drained(*first, *store));

    // One POST per batch: daily_ping was queued while first_run was on its way.
    ASSERT_EQ(server.requests().size(), 2u);
    // The batches arrive in the order the events were queued.
    EXPECT_EQ(namesIn(server.requests()[0]), QStringList{"first_run"});
    EXPECT_EQ(namesIn(server.requests()[1]), QStringList{"daily_ping"});
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/batch/");
        EXPECT_EQ(r.header("content-type"), "application/json");
        const QJsonObject body = bodyOf(r);
        // QJsonObject keys come back sorted, so this checks the exact key set rather than any
        // insertion order.
        EXPECT_EQ(body.keys(), (QStringList{"api_key", "batch"}));
        EXPECT_EQ(body.value("api_key").toString(), "k");
        const QJsonObject event = body.value("batch").toArray().at(0).toObject();
        EXPECT_EQ(event.keys(),
                  (QStringList{"distinct_id", "event", "properties", "timestamp", "uuid"}));
        EXPECT_EQ(event.value("distinct_id").toString(), anon);
    }
    EXPECT_FALSE(store->object("analytics.id")); // the count tier makes no install id

    // Destroying the first service before building the second models a relaunch over the same
    // defaults.
    first.reset();
    auto second = service(store, server);
    // The notice flag was persisted, so the new instance reads it back from the store.
    EXPECT_TRUE(second->noticeShown());
    second->start();
    // first_run and today's ping are already recorded, so start finds nothing to send and the
    // server still holds only the first two requests.
    EXPECT_FALSE(second->sending());
    EXPECT_EQ(queued(*store), 0);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(AnalyticsDelivery, WithTheServiceDownTheQueueSurvivesARestartAndGoesOutLater) {
    QTemporaryDir dir;
    const QString file = dir.filePath("app.tolvenor.mac.json");
    LocalHttpServer server;
    // Takes a free port from the server and then closes it, so every send is refused; the service
    // keeps that URL and the same port is reopened later.
    const quint16 port = server.port();
    server.close();
    {
        // The block ends the first "process": the service and the file-backed defaults are
        // destroyed, leaving only what was written to the file.
        platform::JsonFileDefaults defaults(file);
        auto fileStore = std::make_shared<DefaultsAnalyticsStore>(defaults);
        auto a = service(fileStore, server);
        a->markNoticeShown();
        // Only waits for sending to stop, since the queue cannot drain while nobody listens; both
        // events stay queued and the log shows them unsent.
        ASSERT_TRUE(waitUntil([&] { return !a->sending(); }, 10000));
        EXPECT_EQ(queued(*fileStore), 2);
        EXPECT_TRUE(a->recent().size() == 2 && !a->recent()[0].sent);
    }

    // A new process: the file is read afresh and the service is back.
    ASSERT_TRUE(server.listen(port));
    // A fresh JsonFileDefaults over the same path shows the queue was written to the file, not
    // kept only in memory.
    platform::JsonFileDefaults defaults(file);
    auto store = std::make_shared<DefaultsAnalyticsStore>(defaults);
    ASSERT_EQ(queued(*store), 2);
    auto a = service(store, server);
    // start alone resumes delivery of the stored queue; no notice call is needed because that flag
    // was stored too.
    a->start();
    ASSERT_TRUE(drained(*a, *store));
    // The order of the queued events survives the round trip through the file.
    EXPECT_EQ(allNames(server), (QStringList{"first_run", "daily_ping"}));
    const auto entries = a->recent();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].sent && entries[1].sent);
}

TEST(AnalyticsDelivery, OfflineTheLatest200OutOf253WaitAndGoOutInOneBatch) {
    LocalHttpServer server;
    // 503 makes each POST fail, so everything stays queued.
    server.setStatus(503);
    auto store = std::make_shared<MemoryAnalyticsStore>();
    auto a = service(store, server);
    a->markNoticeShown();
    // The first two events go out and fail before the bulk is added.
    ASSERT_TRUE(waitUntil([&] { return !a->sending(); }, 10000));
    // 251 here plus first_run and daily_ping makes 253 events; the queue keeps the latest 200, so
    // 53 are dropped: first_run, daily_ping and e0 to e50, leaving e51 first.
    for (int i = 0; i < 251; ++i)
        a->enqueue(Analytics::anonymousEvent(QStringLiteral("e%1").arg(i),
                                             QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(waitUntil([&] { return !a->sending(); }, 10000));
    const QVariantList queue = store->object("analytics.queue")->toList();
    ASSERT_EQ(queue.size(), 200);
    EXPECT_EQ(queue.first().toMap().value("event").toString(), "e51");
    EXPECT_EQ(queue.last().toMap().value("event").toString(), "e250");
    // While nothing is sent, the log lists all 200 waiting entries.
    EXPECT_TRUE(a->recent().size() == 200 && !a->recent().back().sent);

    server.setStatus(200);
    server.clearRequests();
    // tick retries the queue at once instead of waiting for the timer.
    a->tick();
    ASSERT_TRUE(drained(*a, *store));
    // All 200 go out in a single POST.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(namesIn(server.requests()[0]).size(), 200);
    EXPECT_EQ(a->recent().size(), 50u); // the log keeps the latest 50
    // Newest first: the front of the log is the most recently queued event.
    EXPECT_EQ(a->recent().front().name, "e250");
}

TEST(AnalyticsDelivery, ADayBeginsAtLocalMidnight) {
    // A zone far from UTC: 23:58 on the 15th here is still morning of the 15th in UTC.
    const QByteArray oldTZ = qgetenv("TZ");
    qputenv("TZ", "Pacific/Kiritimati"); // UTC+14, no daylight saving
    // tzset makes the C library reread TZ, so local-time conversions in this process use the new
    // zone.
    tzset();
    LocalHttpServer server;
    auto store = std::make_shared<MemoryAnalyticsStore>();
    // 09:58 UTC is 23:58 local at UTC+14, two minutes before local midnight.
    QDateTime now = QDateTime::fromString("2027-01-15T09:58:00Z", Qt::ISODate);
    // The clock lambda reads `now` by reference, so each later assignment moves the service's time
    // without rebuilding it.
    auto a = service(store, server, false, [&] { return now; });

    a->markNoticeShown();
    ASSERT_TRUE(drained(*a, *store));
    // The ping day is stored as a local date; here it equals the UTC date, so the real check comes
    // two steps on.
    EXPECT_EQ(store->object("analytics.lastPingDay")->toString(), "2027-01-15");
    now = now.addSecs(60); // 23:59 local
    // Still the 15th locally, so this tick must not ping again.
    a->tick();
    now = now.addSecs(180); // 00:02 local on the 16th, UTC still on the 15th
    // 10:02 UTC is 00:02 on the 16th at UTC+14: a new local day and one more daily_ping, though
    // the UTC date is unchanged.
    a->tick();
    ASSERT_TRUE(drained(*a, *store));
    EXPECT_EQ(allNames(server), (QStringList{"first_run", "daily_ping", "daily_ping"}));
    EXPECT_EQ(store->object("analytics.lastPingDay")->toString(), "2027-01-16");
    // The timestamps stay in UTC.
    EXPECT_EQ(a->recent().front().time, "2027-01-15T10:02:00Z");

    // Puts TZ back so later tests in this process run in the original zone; a variable that was
    // unset is unset again rather than set empty.
    if (oldTZ.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTZ);
    tzset();
}

TEST(AnalyticsDelivery, AnEventWithoutUuidAndAnEntryThatIsNoEventDoNotMakeItSendForEver) {
    LocalHttpServer server;
    auto store = std::make_shared<MemoryAnalyticsStore>();
    // A complete event except that it has no "uuid" key.
    const QVariantMap legacy{{"event", "legacy"},
                             {"distinct_id", anon},
                             {"properties", QVariantMap()},
                             {"timestamp", "2027-01-01T00:00:00Z"}};
    // Next to that event the queue holds a string and an integer, neither of which is an event
    // map.
    store->set("analytics.queue", QVariantList{legacy, QStringLiteral("not an event"), 7});
    auto a = service(store, server);
    a->markNoticeShown();
    ASSERT_TRUE(drained(*a, *store));
    // Give an endless resend the chance to show itself.
    waitUntil([] { return false; }, 300);
    // The uuid-less event is delivered ahead of the new ones, and the two non-event entries add no
    // named event.
    EXPECT_EQ(allNames(server), (QStringList{"legacy", "first_run", "daily_ping"}));
    // At most three POSTs after the wait shows there is no resend loop.
    EXPECT_LE(server.requests().size(), 3u);
    // Every entry, the non-events included, has left the queue.
    EXPECT_EQ(store->object("analytics.queue")->toList().size(), 0);
    QStringList logged;
    for (const auto& e : a->recent())
        logged << e.name;
    // The log is newest first and holds the uuid-less event but not the two non-events.
    EXPECT_EQ(logged, (QStringList{"daily_ping", "first_run", "legacy"}));
}

TEST(AnalyticsDelivery, WaitingEventsAreListedBeforeSentOnes) {
    LocalHttpServer server;
    auto store = std::make_shared<MemoryAnalyticsStore>();
    QDateTime now = QDateTime::fromString("2027-01-15T12:00:00Z", Qt::ISODate);
    auto a = service(store, server, false, [&] { return now; });
    a->markNoticeShown();
    ASSERT_TRUE(drained(*a, *store));
    // From here every POST fails, so the next day's ping stays queued.
    server.setStatus(500);
    // A day later, so tick queues a new daily_ping.
    now = now.addDays(1);
    a->tick();
    ASSERT_TRUE(waitUntil([&] { return !a->sending(); }, 10000));
    std::vector<std::pair<QString, bool>> rows;
    for (const auto& e : a->recent())
        rows.emplace_back(e.name, e.sent);
    // The waiting ping leads, followed by the sent entries, newest first.
    EXPECT_EQ(rows, (std::vector<std::pair<QString, bool>>{
                        {"daily_ping", false}, {"daily_ping", true}, {"first_run", true}}));
}

TEST(AnalyticsDelivery, DetailsGoOutWithTheInstallIdAndTheDevice) {
    LocalHttpServer server;
    auto store = std::make_shared<MemoryAnalyticsStore>();
    auto a = service(store, server, true);
    // The map returned by flags is added to daily_active's properties, as the last two checks
    // show.
    a->flags = [] { return QVariantMap{{"agents_watch", true}, {"has_battery", false}}; };
    a->markNoticeShown();
    // With details enabled and consent still unknown, acknowledging the notice leaves the consent
    // question open, which needsAsk reports.
    a->acknowledgeNotice();
    EXPECT_TRUE(a->needsAsk());
    // Granting consent starts the detail tier: an install id is stored and install, app_open and
    // daily_active are sent.
    a->setConsent(true);
    ASSERT_TRUE(drained(*a, *store));
    const QString id = store->object("analytics.id")->toString();
    // The install id is written in upper case.
    EXPECT_EQ(id, id.toUpper());
    QJsonObject active;
    for (const auto& r : server.requests())
        for (const QJsonValue& e : bodyOf(r).value("batch").toArray()) {
            const QJsonObject o = e.toObject();
            // Count-tier events keep the anonymous id; only detail events must carry the install
            // id.
            if (o.value("event") == "first_run" || o.value("event") == "daily_ping") continue;
            EXPECT_EQ(o.value("distinct_id").toString(), id);
            if (o.value("event") == "daily_active") active = o.value("properties").toObject();
        }
    // The count-tier events go out before the detail ones.
    EXPECT_EQ(allNames(server),
              (QStringList{"first_run", "daily_ping", "install", "app_open", "daily_active"}));
    for (const char* key : {"mac_model", "chip", "memory_gb", "cores", "os", "app_version",
                            "app_build", "locale", "$lib", "arch", "$process_person_profile"})
        EXPECT_TRUE(active.contains(key)) << key;
    // daily_active does not carry $geoip_disable.
    EXPECT_FALSE(active.contains("$geoip_disable"));
    EXPECT_EQ(active.value("agents_watch"), QJsonValue(true));
    EXPECT_EQ(active.value("has_battery"), QJsonValue(false));
}

TEST(AnalyticsDelivery, TheTransportCountsOnlyA2xxStatusAsDelivered) {
    LocalHttpServer server;
    URLSessionTransport transport;
    // The edges of the 2xx range and their neighbours: 299 counts as delivered, 301 does not.
    for (int status : {200, 204, 299, 301, 404, 500}) {
        SCOPED_TRACE(status);
        server.setStatus(status);
        std::optional<bool> result;
        transport.send("{}", QUrl(server.baseUrl() + "/batch/"), [&](bool ok) { result = ok; });
        EXPECT_FALSE(result); // never before send returns
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
        EXPECT_EQ(*result, status >= 200 && status <= 299);
    }
    // Nobody listening.
    server.close();
    // A refused connection must still reach the callback, with false, rather than leaving it
    // uncalled.
    std::optional<bool> result;
    transport.send("{}", QUrl(server.baseUrl() + "/batch/"), [&](bool ok) { result = ok; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_FALSE(*result);
}
