/*
 * Keeps two tiers of usage reporting in a persistent store: an anonymous count (a first run and a
 * daily ping under one fixed id) and, with consent, detailed events under a per-install id. Every
 * event goes through one stored queue. `flush` posts the whole queue as one batch through the
 * transport, and `finishSend` removes what was delivered and moves it to a bounded sent log that
 * `recent` shows. The person's switches persist their choice and purge the other tier's markers,
 * queued events and log entries. `start` runs once conditions allow and arms a timer whose `tick`
 * sends each day's events and retries delivery.
 */
#include "analytics/Analytics.h"

#include "analytics/AnalyticsStore.h"
#include "analytics/AnalyticsTransport.h"
#include "analytics/DeviceFacts.h"
#include "platform/Bundle.h"
#include "platform/Runtime.h"

#include <cmath>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

namespace {

const QString consentKey = QStringLiteral("analytics.consent");
const QString countingKey = QStringLiteral("analytics.counting");
const QString noticeShownKey = QStringLiteral("analytics.noticeShown");
const QString noticeAckKey = QStringLiteral("analytics.noticeAck");
const QString countedKey = QStringLiteral("analytics.counted");
const QString installedKey = QStringLiteral("analytics.installed");
const QString lastPingDayKey = QStringLiteral("analytics.lastPingDay");
const QString lastActiveDayKey = QStringLiteral("analytics.lastActiveDay");
const QString idKey = QStringLiteral("analytics.id");
const QString queueKey = QStringLiteral("analytics.queue");
const QString logKey = QStringLiteral("analytics.sentLog");

const QString lib = QStringLiteral("tolvenor-mac");

// Only a value stored as text counts; any other type reads as absent.
std::optional<QString> stringOf(const std::optional<QVariant>& v) {
    if (!v || v->typeId() != QMetaType::QString) return std::nullopt;
    return v->toString();
}

// Only a stored bool counts, so the text "true" reads as absent.
std::optional<bool> boolOf(const std::optional<QVariant>& v) {
    if (!v || v->typeId() != QMetaType::Bool) return std::nullopt;
    return v->toBool();
}

std::optional<QString> stringIn(const QVariantMap& map, const QString& key) {
    auto it = map.find(key);
    if (it == map.end() || it->typeId() != QMetaType::QString) return std::nullopt;
    return it->toString();
}

QString uuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Example: an instant at 12:03:04.567 UTC becomes "…T12:03:04Z".
QString timestamp(const QDateTime& at) {
    // Whole seconds, UTC, "Z".
    QDateTime t = at.toUTC();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t.toString(Qt::ISODate);
}

// A bundle value that is text, else "?".
QString bundleText(const char* key) {
    auto v = Bundle::value(QString::fromLatin1(key));
    return v && v->typeId() == QMetaType::QString ? v->toString() : QStringLiteral("?");
}

QString compactJSON(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// Accepts "localhost" in any letter case and any literal IPv4 or IPv6 loopback address; no other
// name is resolved.
bool isLoopbackHost(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

const QString Analytics::anonymousID = QStringLiteral("tolvenor-anonymous");

Analytics::Analytics(std::shared_ptr<AnalyticsStore> store, std::optional<QString> key,
                     std::optional<QString> host, std::optional<bool> details,
                     std::shared_ptr<AnalyticsTransport> transport, Clock clock, QObject* parent)
    : QObject(parent), store_(std::move(store)), transport_(std::move(transport)),
      clock_(std::move(clock)) {
    // Until the owner sets `flags`, daily_active events carry no extra properties.
    flags = [] { return QVariantMap(); };

    // In an inert runtime the key stays empty, so `isConfigured` is false and nothing is counted,
    // shared or sent.
    if (!Runtime::inert.load()) {
        if (key)
            key_ = *key;
        else if (auto v = Bundle::value(QStringLiteral("TolvenorAnalyticsKey")))
            key_ = stringOf(v).value_or(QString());
    }

    // The build supplies the host; a build without one has no service to send to.
    QString base;
    if (host)
        base = *host;
    else
        base = stringOf(Bundle::value(QStringLiteral("TolvenorAnalyticsHost"))).value_or(QString());
    // The endpoint is worked out even when inert, but without a key it is never used.
    endpoint_ = endpointFor(base);

    if (!Runtime::inert.load()) {
        if (details)
            detailsEnabled_ = *details;
        else
            detailsEnabled_ =
                boolOf(Bundle::value(QStringLiteral("TolvenorAnalyticsDetails"))).value_or(false);
    }

    const QString stored = stringOf(store_->object(consentKey)).value_or(QString());
    // Only the exact stored words "granted" and "declined" count; any other value or type means
    // the person has not been asked.
    consent_ = stored == u"granted"    ? Consent::granted
               : stored == u"declined" ? Consent::declined
                                       : Consent::unknown;
    // Counting is on unless the person turned it off; both notice flags start false.
    counting_ = boolOf(store_->object(countingKey)).value_or(true);
    noticeShown_ = boolOf(store_->object(noticeShownKey)).value_or(false);
    noticeAcknowledged_ = boolOf(store_->object(noticeAckKey)).value_or(false);
}

Analytics::~Analytics() = default;

// ---- conditions ------------------------------------------------------------------------

bool Analytics::isConfigured() const {
    // Needs both a key and an accepted endpoint; every other condition, and `flush`, starts from
    // this one.
    return !key_.isEmpty() && endpoint_.has_value();
}

bool Analytics::isCounting() const {
    // Anonymous counting begins once the notice has been shown, whether or not it has been
    // acknowledged.
    return isConfigured() && counting_ && noticeShown_;
}

bool Analytics::isSharing() const {
    return isConfigured() && detailsEnabled_ && consent_ == Consent::granted;
}

// The notice stays up while counting is on and it has not been acknowledged, even after it has
// been shown.
bool Analytics::showsNotice() const {
    return isConfigured() && counting_ && !noticeAcknowledged_;
}

bool Analytics::needsAsk() const {
    // The consent question comes only after the notice has been acknowledged, so the two are not
    // asked together.
    return isConfigured() && detailsEnabled_ && consent_ == Consent::unknown && noticeAcknowledged_;
}

// ---- the person's switches -------------------------------------------------------------

void Analytics::markNoticeShown() {
    // Acts once: a repeat call, or a call before configuration, changes nothing and does not call
    // `start`.
    if (!isConfigured() || noticeShown_) return;
    noticeShown_ = true;
    emit noticeShownChanged();
    store_->set(noticeShownKey, true);
    start();
}

void Analytics::acknowledgeNotice() {
    if (!noticeAcknowledged_) {
        noticeAcknowledged_ = true;
        emit noticeAcknowledgedChanged();
    }
    // Stored even when it was already acknowledged.
    store_->set(noticeAckKey, true);
}

void Analytics::setCounting(bool on) {
    setCountingValue(on);
    store_->set(countingKey, on);
    if (on) {
        start();
        return;
    }
    // Clearing the first-run and daily-ping markers means turning counting back on sends first_run
    // again and a daily_ping the same day; queued and logged anonymous events go, detailed ones
    // stay.
    store_->removeObject(countedKey);
    store_->removeObject(lastPingDayKey);
    QList<Event> rest;
    for (const Event& e : readEvents(queueKey))
        if (!isCountEvent(e)) rest << e;
    writeEvents(queueKey, rest);
    forgetLog(QStringLiteral("count"));
}

void Analytics::setConsent(bool granted) {
    const Consent value = granted ? Consent::granted : Consent::declined;
    setConsentValue(value);
    store_->set(consentKey, granted ? QStringLiteral("granted") : QStringLiteral("declined"));
    if (granted) {
        start();
        return;
    }
    // Forgetting the id means a later grant creates a new one; the install and daily-active
    // markers go too, so install is sent again, and only anonymous events stay queued and logged.
    store_->removeObject(idKey);
    store_->removeObject(installedKey);
    store_->removeObject(lastActiveDayKey);
    QList<Event> rest;
    for (const Event& e : readEvents(queueKey))
        if (isCountEvent(e)) rest << e;
    writeEvents(queueKey, rest);
    forgetLog(QStringLiteral("details"));
    // The timer keeps running while counting still needs its daily ping.
    if (!isCounting()) stopTimer();
}

void Analytics::setConsentValue(Consent value) {
    // An unchanged value emits nothing.
    if (consent_ == value) return;
    consent_ = value;
    emit consentChanged();
}

void Analytics::setCountingValue(bool value) {
    if (counting_ == value) return;
    counting_ = value;
    emit countingChanged();
}

// ---- schedule --------------------------------------------------------------------------

void Analytics::start() {
    if (!isCounting() && !isSharing()) return;
    // first_run is enqueued only while the stored marker is absent.
    if (isCounting() && !storedBool(countedKey)) {
        store_->set(countedKey, true);
        enqueue(anonymousEvent(QStringLiteral("first_run"), now()));
    }
    if (isSharing()) {
        // The first start with sharing sends install then app_open; later starts send app_open
        // only.
        if (storedBool(installedKey)) {
            capture(QStringLiteral("app_open"));
        } else {
            store_->set(installedKey, true);
            capture(QStringLiteral("install"));
            capture(QStringLiteral("app_open"));
        }
    }
    // `tick` sends today's events and flushes; `armTimer` replaces any running timer, so repeated
    // starts leave a single one.
    tick();
    armTimer();
}

void Analytics::tick() {
    const QString today = dayKey(now());
    // The stored day is compared as text; a missing or non-text value differs from today and so
    // triggers the ping.
    if (isCounting() && stringOf(store_->object(lastPingDayKey)) != today) {
        store_->set(lastPingDayKey, today);
        enqueue(anonymousEvent(QStringLiteral("daily_ping"), now()));
    }
    if (isSharing() && stringOf(store_->object(lastActiveDayKey)) != today) {
        store_->set(lastActiveDayKey, today);
        capture(QStringLiteral("daily_active"), flags ? flags() : QVariantMap());
    }
    flush();
}

void Analytics::armTimer() {
    stopTimer();
    timer_ = new QTimer(this);
    timer_->setInterval(tickSeconds * 1000);
    connect(timer_, &QTimer::timeout, this, &Analytics::tick);
    timer_->start();
}

void Analytics::stopTimer() {
    if (!timer_) return;
    timer_->stop();
    // Deleted through the event loop rather than at once, so it is not destroyed while one of its
    // signals may still be delivering.
    timer_->deleteLater();
    timer_ = nullptr;
}

QString Analytics::dayKey(const QDateTime& date) {
    // Days are local-time dates, so the daily events follow the person's midnight, not UTC's; for
    // example, the 5th of March gives "-03-05" at the end.
    const QDate d = date.toLocalTime().date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

// ---- queue and delivery ----------------------------------------------------------------

void Analytics::capture(const QString& name, const QVariantMap& extra) {
    // Does nothing without sharing; `installID` creates and stores the id on first use.
    if (!isSharing()) return;
    const QString id = installID();
    enqueue(detailedEvent(name, id, extra, now()));
}

QString Analytics::installID() {
    if (auto id = stringOf(store_->object(idKey))) return *id;
    const QString id = uuidText();
    store_->set(idKey, id);
    return id;
}

void Analytics::enqueue(const Event& event) {
    QList<Event> queue = readEvents(queueKey);
    queue << event;
    // Past `queueLimit` the oldest events are dropped and the newest `queueLimit` stay.
    if (queue.size() > queueLimit) queue = queue.mid(queue.size() - queueLimit);
    writeEvents(queueKey, queue);
    // Each enqueue tries to send at once; while a send is in flight, `flush` returns and the new
    // event waits for the reply.
    flush();
}

void Analytics::flush() {
    bool dropped = false;
    const QList<Event> queue = readEvents(queueKey, &dropped);
    // The queue is read before the checks, but non-event entries are rewritten away only when a
    // send actually proceeds.
    if (!isConfigured() || sending_ || queue.isEmpty() || !endpoint_) return;
    // An entry that is not an event could never be matched to a delivery: it goes now.
    if (dropped) writeEvents(queueKey, queue);

    // The batch is a snapshot of the whole queue, and the same list goes to the reply, so
    // `finishSend` knows exactly what was sent.
    QJsonArray batch;
    for (const Event& e : queue)
        batch.append(QJsonObject::fromVariantMap(e));
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("api_key"), key_},
                                                      {QStringLiteral("batch"), batch}})
                                .toJson(QJsonDocument::Compact);
    if (body.isEmpty()) return;

    sending_ = true;
    QPointer<Analytics> self(this);
    // The QPointer turns a reply that arrives after this object is gone into no work.
    transport_->send(body, *endpoint_, [self, queue](bool delivered) {
        if (self) self->finishSend(queue, delivered);
    });
}

void Analytics::finishSend(const QList<Event>& batch, bool delivered) {
    sending_ = false;
    // A failed send leaves the queue as it was; the next enqueue or tick sends it again.
    if (!delivered) return;
    record(batch);

    // Every event of the batch leaves the queue: by its uuid, or, for one without a uuid, by
    // its whole content (once per copy that was sent).
    QSet<QString> ids;
    // Counts per content: with two identical uuid-less events sent and three queued, one remains.
    QHash<QString, int> bare;
    for (const Event& e : batch) {
        if (auto id = stringIn(e, QStringLiteral("uuid")))
            ids.insert(*id);
        else
            ++bare[compactJSON(e)];
    }
    bool changed = false;
    QList<Event> rest;
    // `changed` starts true when the stored list held non-event entries, so those are written away
    // as well.
    for (const Event& e : readEvents(queueKey, &changed)) {
        if (auto id = stringIn(e, QStringLiteral("uuid"))) {
            if (ids.contains(*id)) {
                changed = true;
                continue;
            }
        } else if (int& left = bare[compactJSON(e)]; left > 0) {
            --left;
            changed = true;
            continue;
        }
        rest << e;
    }
    if (changed) writeEvents(queueKey, rest);
    // Only events that were not in this batch send another one.
    if (!rest.isEmpty()) flush();
}

void Analytics::record(const QList<Event>& events) {
    QList<Event> log = readEvents(logKey);
    log << events;
    // The sent log keeps its newest `logLimit` events.
    if (log.size() > logLimit) log = log.mid(log.size() - logLimit);
    writeEvents(logKey, log);
}

void Analytics::forgetLog(const QString& tier) {
    // Any tier other than "count" drops the detailed events instead.
    const bool dropCount = tier == u"count";
    QList<Event> rest;
    for (const Event& e : readEvents(logKey))
        if (isCountEvent(e) != dropCount) rest << e;
    writeEvents(logKey, rest);
}

std::vector<Analytics::Entry> Analytics::recent() const {
    auto entries = [](const QList<Event>& events, bool sent) {
        std::vector<Entry> out;
        // Each list runs newest first, and the unsent queue comes before the sent log.
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            Entry entry;
            // An event without a uuid gets a fresh one for display only, so its id differs from
            // call to call.
            entry.id = stringIn(*it, QStringLiteral("uuid")).value_or(uuidText());
            entry.name = stringIn(*it, QStringLiteral("event")).value_or(QStringLiteral("?"));
            entry.time = stringIn(*it, QStringLiteral("timestamp")).value_or(QString());
            Event shown = *it;
            // The uuid is left out of the JSON that is shown.
            shown.remove(QStringLiteral("uuid"));
            entry.json =
                QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(shown)).toJson())
                    .trimmed();
            entry.sent = sent;
            out.push_back(std::move(entry));
        }
        return out;
    };
    std::vector<Entry> out = entries(readEvents(queueKey), false);
    std::vector<Entry> sent = entries(readEvents(logKey), true);
    out.insert(out.end(), sent.begin(), sent.end());
    return out;
}

bool Analytics::isCountEvent(const Event& event) {
    // An event is in the anonymous tier exactly when its distinct_id is the fixed anonymous id.
    return stringIn(event, QStringLiteral("distinct_id")) == anonymousID;
}

QList<Analytics::Event> Analytics::readEvents(const QString& key, bool* dropped) const {
    QList<Event> out;
    if (dropped) *dropped = false;
    auto v = store_->object(key);
    // A missing or non-list value reads as no events; entries that are not maps are skipped and
    // reported through `dropped`.
    if (!v || v->typeId() != QMetaType::QVariantList) return out;
    for (const QVariant& e : v->toList()) {
        if (e.typeId() == QMetaType::QVariantMap)
            out << e.toMap();
        else if (dropped)
            *dropped = true;
    }
    return out;
}

void Analytics::writeEvents(const QString& key, const QList<Event>& events) {
    QVariantList list;
    list.reserve(events.size());
    for (const Event& e : events)
        list << QVariant(e);
    store_->set(key, QVariant(list));
}

bool Analytics::storedBool(const QString& key) const {
    return boolOf(store_->object(key)).value_or(false);
}

QDateTime Analytics::now() const {
    // A supplied clock stands in for the current time in every timestamp and day key.
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

// ---- event builders --------------------------------------------------------------------

Analytics::Event Analytics::anonymousEvent(const QString& name, const QDateTime& at) {
    // The anonymous tier carries only app version, OS major version and architecture, with no
    // person profile and no location lookup.
    const DeviceFacts facts = DeviceFacts::current();
    const QVariantMap properties{
        {QStringLiteral("app_version"), bundleText("CFBundleShortVersionString")},
        {QStringLiteral("os"), facts.osMajor()},
        {QStringLiteral("$lib"), lib},
        {QStringLiteral("$process_person_profile"), false},
        {QStringLiteral("$geoip_disable"), true},
        {QStringLiteral("arch"), facts.arch},
    };
    return {
        {QStringLiteral("event"), name},
        {QStringLiteral("distinct_id"), anonymousID},
        {QStringLiteral("properties"), properties},
        {QStringLiteral("uuid"), uuidText()},
        {QStringLiteral("timestamp"), timestamp(at)},
    };
}

Analytics::Event Analytics::detailedEvent(const QString& name, const QString& id,
                                          const QVariantMap& extra, const QDateTime& at) {
    QVariantMap properties = deviceProperties();
    // Extra properties override device ones, but the person-profile flag is set after them and so
    // is always false.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), *it);
    properties.insert(QStringLiteral("$process_person_profile"), false);
    return {
        {QStringLiteral("event"), name},
        {QStringLiteral("distinct_id"), id},
        {QStringLiteral("properties"), properties},
        {QStringLiteral("uuid"), uuidText()},
        {QStringLiteral("timestamp"), timestamp(at)},
    };
}

QVariantMap Analytics::deviceProperties() {
    return deviceProperties(DeviceFacts::current());
}

QVariantMap Analytics::deviceProperties(const DeviceFacts& facts) {
    const QString unknown = QStringLiteral("?");
    auto whole = [&](std::optional<qint64> n) { return n ? QVariant(*n) : QVariant(unknown); };
    std::optional<qint64> memoryGB;
    // Rounded to whole GiB: 17179869184 bytes give 16, and 12.6 GiB gives 13. Facts that are
    // unknown are sent as "?".
    if (facts.memoryBytes)
        memoryGB = std::llround(double(*facts.memoryBytes) / double(qint64(1) << 30));
    std::optional<qint64> cores;
    if (facts.cores) cores = *facts.cores;
    return {
        {QStringLiteral("mac_model"), facts.model.value_or(unknown)},
        {QStringLiteral("chip"), facts.chip.value_or(unknown)},
        {QStringLiteral("memory_gb"), whole(memoryGB)},
        {QStringLiteral("cores"), whole(cores)},
        {QStringLiteral("os"), facts.osMajorMinor()},
        {QStringLiteral("app_version"), bundleText("CFBundleShortVersionString")},
        {QStringLiteral("app_build"), bundleText("CFBundleVersion")},
        {QStringLiteral("locale"), QLocale::system().name()},
        {QStringLiteral("$lib"), lib},
        {QStringLiteral("arch"), facts.arch},
    };
}

std::optional<QUrl> Analytics::endpointFor(const QString& host) {
    if (host.isEmpty()) return std::nullopt;
    // "/batch/" is appended to the host as given; strict parsing refuses a malformed result, and a
    // URL without a host is refused too.
    const QUrl url(host + QStringLiteral("/batch/"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Only https is accepted, or plain http to a loopback host; anything else means no endpoint,
    // so nothing is ever sent.
    if (scheme == u"https") return url;
    if (scheme == u"http" && isLoopbackHost(url.host())) return url;
    return std::nullopt;
}
