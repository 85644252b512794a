/*
 * Checks the analytics rules with one fresh fixture per block. Each Group builds an Analytics over
 * an in-memory store, a Recorder transport and a hand-moved clock, drives it through notice,
 * consent, tick and launch calls, and checks three things: what the Recorder received, what the
 * store still holds and what recent() lists. No block shares state with another, so each starts
 * with no markers, an empty queue and an empty log.
 */
#include "analytics/AnalyticsSelfTest.h"

#include "analytics/Analytics.h"
#include "analytics/AnalyticsTransport.h"
#include "analytics/DeviceFacts.h"
#include "analytics/MemoryAnalyticsStore.h"
#include "platform/SelfTestOutput.h"

#include <algorithm>
#include <QJsonDocument>
#include <QSet>

namespace {

// The fake transport: keeps every batch it is given and answers with `accept`, or, while
// `held` is present, keeps the completion without calling it (a send that stays in flight).
class Recorder : public AnalyticsTransport {
public:
    // A body is recorded only when it is a JSON object whose "batch" is a list made solely of
    // objects; any other body is still answered but never shows up in received().
    void send(const QByteArray& body, const QUrl&,
              std::function<void(bool delivered)> completion) override {
        const QVariant decoded = QJsonDocument::fromJson(body).toVariant();
        if (decoded.typeId() == QMetaType::QVariantMap) {
            const QVariant batch = decoded.toMap().value(QStringLiteral("batch"));
            if (batch.typeId() == QMetaType::QVariantList) {
                QList<QVariantMap> events;
                bool allObjects = true;
                for (const QVariant& e : batch.toList()) {
                    if (e.typeId() != QMetaType::QVariantMap)
                        allObjects = false;
                    else
                        events << e.toMap();
                }
                if (allObjects) batches.push_back(events);
            }
        }
        // Without `held` the completion runs inside send itself, so a flush has finished before
        // the call that caused it returns, and the checks can read results straight after; with
        // `held` the send stays in flight until the test calls the stored completion.
        if (held)
            held->push_back(std::move(completion));
        else
            completion(accept);
    }

    std::vector<QList<QVariantMap>> batches;
    bool accept = true;
    std::optional<std::vector<std::function<void(bool)>>> held;
};

struct Clock {
    // A fixed starting instant so runs do not depend on the real time; dayLater moves it forward
    // by 86,400 seconds.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    void dayLater() { now = now.addSecs(86'400); }
};

// An address in a domain reserved for testing: nothing can answer there, and it passes the
// https rule, so the service counts as configured.
const QString fakeHost = QStringLiteral("https://ingest.invalid");

// One group's fixture.
struct Group {
    // By default the service has a key, may use the details tier, and has a transport that
    // accepts. With `online` false every send is answered false, so events stay in the stored
    // queue.
    explicit Group(bool online = true, const QString& key = QStringLiteral("kvd_demo"),
                   bool details = true)
        : store(std::make_shared<MemoryAnalyticsStore>()), recorder(std::make_shared<Recorder>()),
          clock(std::make_shared<Clock>()) {
        recorder->accept = online;
        auto c = clock;
        analytics = std::make_unique<Analytics>(store, key, fakeHost, details, recorder,
                                                [c] { return c->now; });
    }

    std::shared_ptr<MemoryAnalyticsStore> store;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<Clock> clock;
    std::unique_ptr<Analytics> analytics;

    // Events of every recorded batch in send order; batches are recorded before the answer is
    // given, so in offline groups this includes batches that were refused.
    QList<QVariantMap> received() const {
        QList<QVariantMap> all;
        for (const auto& b : recorder->batches)
            all << b;
        return all;
    }
    QStringList names() const {
        QStringList out;
        for (const QVariantMap& e : received()) {
            const QVariant name = e.value(QStringLiteral("event"));
            if (name.typeId() == QMetaType::QString) out << name.toString();
        }
        return out;
    }
    int queued() const {
        auto v = store->object(QStringLiteral("analytics.queue"));
        if (!v || v->typeId() != QMetaType::QVariantList) return 0;
        return int(v->toList().size());
    }
    void tick() { analytics->tick(); }
};

QVariantMap props(const QVariantMap& event) {
    return event.value(QStringLiteral("properties")).toMap();
}

QString distinctID(const QVariantMap& event) {
    const QVariant id = event.value(QStringLiteral("distinct_id"));
    return id.typeId() == QMetaType::QString ? id.toString() : QString();
}

// Demands a real Bool, so the string "false" or the number 0 does not pass.
bool isBool(const QVariant& v, bool value) {
    return v.typeId() == QMetaType::Bool && v.toBool() == value;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

bool AnalyticsSelfTest::run() {
    bool all = true;
    // report is evaluated before `&& all`, so every case prints its line even after an earlier
    // failure.
    auto check = [&](const QString& name, bool passed) {
        all = SelfTestOutput::report(QStringLiteral("analytics"), name, passed) && all;
    };
    const QString anon = Analytics::anonymousID;

    {
        Group g(true, QString());
        g.analytics->markNoticeShown();
        g.analytics->start();
        check("no key: no notice, no question, nothing sent",
              !g.analytics->showsNotice() && !g.analytics->needsAsk() &&
                  !g.analytics->isCounting() && g.received().isEmpty());
    }
    {
        Group g;
        g.analytics->start();
        check("before the notice has been shown nothing is sent or queued",
              g.received().isEmpty() && g.queued() == 0);
        check("the notice is due, the details question is not yet",
              g.analytics->showsNotice() && !g.analytics->needsAsk());
        // The first flush posts first_run alone; daily_ping follows once that send completes,
        // which here is at once, giving this order.
        g.analytics->markNoticeShown();
        check("once shown: first_run and daily_ping go",
              g.names() == QStringList{"first_run", "daily_ping"});
        check("shown but not dismissed: the notice stays, the question waits",
              g.analytics->showsNotice() && !g.analytics->needsAsk());
        g.analytics->acknowledgeNotice();
        check("dismissed: the notice is gone and the details question is next",
              !g.analytics->showsNotice() && g.analytics->needsAsk());
    }
    {
        Group g;
        g.analytics->markNoticeShown();
        const auto received = g.received();
        check("count events carry the shared anonymous id",
              !received.isEmpty() &&
                  std::all_of(received.begin(), received.end(),
                              [&](const QVariantMap& e) { return distinctID(e) == anon; }));
        check("no install id is stored", !g.store->object("analytics.id"));
        // received[1] is daily_ping in the order checked above; its keys without a leading '$'
        // must be exactly these three.
        const QVariantMap p = received.size() >= 2 ? props(received[1]) : QVariantMap();
        QSet<QString> plain;
        for (const QString& k : p.keys())
            if (!k.startsWith(u'$')) plain.insert(k);
        check("count has only the coarse fields",
              plain == QSet<QString>{"app_version", "os", "arch"});
        check("count builds no person and does no geolocation",
              isBool(p.value("$process_person_profile"), false) &&
                  isBool(p.value("$geoip_disable"), true));
        // The os value must be osName, a space and a version without a dot, the form osMajor
        // gives: "<name> 14" passes, "<name> 14.5" fails.
        const QVariant os = p.value("os");
        check("macOS is the major version only",
              os.typeId() == QMetaType::QString &&
                  os.toString().startsWith(DeviceFacts::current().osName + u' ') &&
                  !os.toString().contains(u'.'));
        // Two ticks at the same clock time share a day, so only one daily_ping exists; one day
        // later the next tick adds exactly one.
        g.tick();
        g.tick();
        check("same day: no second daily_ping", g.names().count("daily_ping") == 1);
        g.clock->dayLater();
        g.tick();
        check("next day: one more daily_ping", g.names().count("daily_ping") == 2);
        // A second start stands for a relaunch over the same store, which still holds the count
        // tier's state from the first run.
        g.analytics->start();
        check("a relaunch does not repeat first_run", g.names().count("first_run") == 1);
    }
    {
        // Offline: markNoticeShown leaves first_run and daily_ping in the queue (2) because every
        // send is refused. Turning the count off must empty it, and turning it back on queues both
        // again since their markers were forgotten.
        Group g(false);
        g.analytics->markNoticeShown();
        const int before = g.queued();
        g.analytics->setCounting(false);
        const int after = g.queued();
        check(QStringLiteral("count off: what was queued is dropped (%1 -> %2)")
                  .arg(before)
                  .arg(after),
              before == 2 && after == 0);
        const size_t batches = g.recorder->batches.size();
        g.tick();
        check("count off: nothing more is sent",
              g.recorder->batches.size() == batches && !g.analytics->isCounting());
        g.analytics->setCounting(true);
        check("count back on: a fresh first_run and daily_ping", g.queued() == 2);
    }
    {
        Group g;
        g.analytics->markNoticeShown();
        g.analytics->setCounting(false);
        g.analytics->acknowledgeNotice();
        const auto before = g.received().size();
        g.tick();
        check("'Turn off' on the notice: dismissed, off, and silent after",
              !g.analytics->showsNotice() && !g.analytics->isCounting() &&
                  g.received().size() == before);
    }
    {
        Group g;
        g.analytics->markNoticeShown();
        // Set before consent so the daily_active queued on consent already carries agents_watch.
        g.analytics->flags = [] { return QVariantMap{{"agents_watch", true}}; };
        g.analytics->setConsent(true);
        const QStringList names = g.names();
        check("details: install, app_open and daily_active", names.contains("install") &&
                                                                 names.contains("app_open") &&
                                                                 names.contains("daily_active"));
        const auto id = g.store->object("analytics.id");
        int withID = 0, others = 0;
        for (const QVariantMap& e : g.received()) {
            if (distinctID(e) == anon) continue;
            ++others;
            if (id && id->typeId() == QMetaType::QString && distinctID(e) == id->toString())
                ++withID;
        }
        // Exactly three events without the anonymous id are expected, each carrying the string
        // stored under "analytics.id".
        check("details share one random id, not the anonymous one",
              id && id->typeId() == QMetaType::QString && others == 3 && withID == 3);
        QVariantMap active;
        for (const QVariantMap& e : g.received())
            if (e.value("event") == QStringLiteral("daily_active")) {
                active = props(e);
                break;
            }
        check("details carry the device and the switches",
              active.contains("mac_model") && active.contains("chip") &&
                  active.contains("memory_gb") && isBool(active.value("agents_watch"), true));
        g.analytics->start();
        check("a relaunch does not repeat install", g.names().count("install") == 1);
        g.clock->dayLater();
        g.tick();
        check("next day: one daily_active more", g.names().count("daily_active") == 2);
        // Declining after granting must remove the install id and the last-active day; the next
        // day's tick must then send only anonymous-id events.
        g.analytics->setConsent(false);
        check("details off: the id and the day are forgotten",
              !g.store->object("analytics.id") && !g.store->object("analytics.lastActiveDay"));
        const auto before = g.received().size();
        g.clock->dayLater();
        g.tick();
        const auto after = g.received().mid(before);
        check("details off: only the count goes on",
              std::all_of(after.begin(), after.end(),
                          [&](const QVariantMap& e) { return distinctID(e) == anon; }));
    }
    {
        // details false: the build does not allow the details tier, so even setConsent(true)
        // leaves isSharing false; names are sorted so only the set of count events matters.
        Group g(true, QStringLiteral("kvd_demo"), false);
        g.analytics->markNoticeShown();
        g.analytics->acknowledgeNotice();
        check("no details build: the question never comes", !g.analytics->needsAsk());
        g.analytics->setConsent(true);
        g.tick();
        check("no details build: consent sends no details",
              !g.analytics->isSharing() &&
                  sorted(g.names()) == QStringList{"daily_ping", "first_run"});
    }
    {
        Group g;
        g.analytics->setConsent(false);
        g.analytics->markNoticeShown();
        check("declined: count yes, details never",
              sorted(g.names()) == QStringList{"daily_ping", "first_run"} &&
                  !g.analytics->needsAsk());
    }
    {
        Group g;
        // An empty held list makes every send keep its completion; after markNoticeShown one batch
        // is in flight while both events are still stored.
        g.recorder->held.emplace();
        g.analytics->markNoticeShown();
        check("one send in flight, one event waiting",
              g.recorder->batches.size() == 1 && g.queued() == 2);
        // held is copied and cleared before the completions run, so the send a completion triggers
        // is answered at once instead of being held too.
        const auto held = *g.recorder->held;
        g.recorder->held.reset();
        for (const auto& completion : held)
            completion(true);
        check("when the first send lands, the next one goes at once",
              g.names() == QStringList{"first_run", "daily_ping"} && g.queued() == 0);
    }
    {
        Group g(false);
        // 250 captures without consent queue nothing. After consent, 250 more, plus whatever
        // consent itself queues, are cut to the latest 200, so the last one must be e249.
        for (int i = 0; i < 250; ++i)
            g.analytics->capture("noise");
        check("no consent: capture is ignored", g.queued() == 0);
        g.analytics->setConsent(true);
        for (int i = 0; i < 250; ++i)
            g.analytics->capture(QStringLiteral("e%1").arg(i));
        const auto queue = g.store->object("analytics.queue").value_or(QVariant()).toList();
        check("offline: keeps the latest 200",
              queue.size() == 200 && queue.last().toMap().value("event") == QStringLiteral("e249"));
        g.recorder->accept = true;
        g.clock->dayLater();
        // accept is now true, so the tick's flush posts the queue and its delivery must leave it
        // empty.
        g.tick();
        check("online again: the queue is sent and cleared", g.queued() == 0);
    }
    {
        Group g;
        g.analytics->markNoticeShown();
        const auto entries = g.analytics->recent();
        QStringList names;
        bool allSent = true;
        for (const auto& e : entries) {
            names << e.name;
            allSent = allSent && e.sent;
        }
        check("the log lists what went, newest first",
              names == QStringList{"daily_ping", "first_run"} && allSent);
        // The newest entry's json must contain the literal "tolvenor-anonymous" and no "uuid" key.
        check("the log shows the message as sent, without its random event id",
              !entries.empty() && entries[0].json.contains("tolvenor-anonymous") &&
                  !entries[0].json.contains("\"uuid\""));
        g.analytics->setCounting(false);
        check("count off clears its part of the log", g.analytics->recent().empty());
    }
    {
        Group g(false);
        g.analytics->markNoticeShown();
        const auto entries = g.analytics->recent();
        check("what is waiting shows as not sent",
              entries.size() == 2 && std::none_of(entries.begin(), entries.end(),
                                                  [](const auto& e) { return e.sent; }));
    }
    {
        // Two log entries plus one daily_ping for each of 80 day steps make 82, so the cap must
        // have dropped the oldest 32.
        Group g;
        g.analytics->markNoticeShown();
        for (int i = 0; i < 80; ++i) {
            g.clock->dayLater();
            g.tick();
        }
        check("the log keeps the latest 50", g.analytics->recent().size() == 50);
    }
    {
        Group g;
        g.analytics->markNoticeShown();
        g.analytics->setConsent(true);
        // Every key without a leading '$' is lower-cased and searched for these substrings, so any
        // key containing, for example, "name" or "user" fails.
        static const char* words[] = {"path", "cwd",  "repo",   "process", "user",
                                      "host", "name", "branch", "command", "file"};
        bool clean = true;
        for (const QVariantMap& e : g.received())
            for (const QString& k : props(e).keys()) {
                if (k.startsWith(u'$')) continue;
                for (const char* w : words)
                    if (k.toLower().contains(QLatin1String(w))) clean = false;
            }
        check("no key names a path, process, repo, branch, command or person", clean);
    }
    return all;
}
