#pragma once
// What the program tells the analytics ingestion service, and when. Two tiers, switched apart:
// - the count: anonymous install and day counts under one id shared by every installation,
//   on by default but silent until the person has seen the notice that says so;
// - the details: usage details under a random id of this installation, only in a build that
//   allows them and only after the person said yes.
// Events wait in a stored queue and go out in one batch at a time; what went out is kept in a
// short log the person can read.

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <vector>

class AnalyticsStore;
class AnalyticsTransport;
class QTimer;
struct DeviceFacts;

class Analytics : public QObject {
    Q_OBJECT
public:
    enum class Consent { unknown, granted, declined };

    // One row of the log view.
    struct Entry {
        QString id;   // the event's uuid, or a fresh one when it has none
        QString name; // the event name, "?" when missing
        QString time; // the event's timestamp, empty when missing
        QString json; // the event without its uuid, pretty-printed with sorted keys
        bool sent = false;
        bool operator==(const Entry&) const = default;
    };

    using Event = QVariantMap;
    using Clock = std::function<QDateTime()>;

    // The one id every count event carries.
    static const QString anonymousID;
    static constexpr int queueLimit = 200;
    static constexpr int logLimit = 50;
    static constexpr int tickSeconds = 3600;

    // `key`, `host` and `details` fall back to the build's TolvenorAnalyticsKey,
    // TolvenorAnalyticsHost and TolvenorAnalyticsDetails when not given; in an inert process
    // the key is empty and details are off whatever was given. An empty clock means the
    // current time. Creation sends nothing and arms no timer.
    Analytics(std::shared_ptr<AnalyticsStore> store, std::optional<QString> key,
              std::optional<QString> host, std::optional<bool> details,
              std::shared_ptr<AnalyticsTransport> transport, Clock clock = {},
              QObject* parent = nullptr);
    ~Analytics() override;

    // Observed state.
    Consent consent() const { return consent_; }
    bool counting() const { return counting_; }
    bool noticeShown() const { return noticeShown_; }
    bool noticeAcknowledged() const { return noticeAcknowledged_; }

    // The feature switches sent with the daily details event; empty unless set.
    std::function<QVariantMap()> flags;

    bool detailsEnabled() const { return detailsEnabled_; }
    std::optional<QUrl> endpoint() const { return endpoint_; }
    bool sending() const { return sending_; }
    bool timerArmed() const { return timer_ != nullptr; }

    // Derived conditions.
    bool isConfigured() const;
    bool isCounting() const; // the count tier is active
    bool isSharing() const;  // the details tier is active
    bool showsNotice() const;
    bool needsAsk() const;

    // The notice card appeared: counts from now on (when configured), starting at once.
    void markNoticeShown();
    // The person dismissed the notice ("OK" or "Turn off").
    void acknowledgeNotice();
    // Queues the once-only events of the active tiers and this launch's app_open, ticks, and
    // arms the hourly timer. Does nothing while no tier is active.
    void start();
    // The first tick of each local day queues daily_ping and daily_active; every tick flushes.
    void tick();
    // The count tier's switch; off forgets its markers, its queued events and its log entries.
    void setCounting(bool on);
    // The details answer: true grants, false declines (and forgets the install id, its markers,
    // its queued events and its log entries).
    void setConsent(bool granted);

    // The details tier's entry point: queues a detailed event, only while sharing.
    void capture(const QString& name, const QVariantMap& extra = {});
    // Appends to the stored queue (keeping the latest 200) and flushes.
    void enqueue(const Event& event);
    // Posts the whole queue in one batch unless a batch is in flight.
    void flush();
    // Adds sent events to the log (keeping the latest 50).
    void record(const QList<Event>& events);
    // "count" drops the count events from the log; anything else drops the detailed ones.
    void forgetLog(const QString& tier);
    // The install id, made and stored on first use.
    QString installID();
    // Waiting events (newest first), then sent ones (newest first).
    std::vector<Entry> recent() const;

    // Event builders; no storage.
    static Event anonymousEvent(const QString& name, const QDateTime& at);
    static Event detailedEvent(const QString& name, const QString& id, const QVariantMap& extra,
                               const QDateTime& at);
    static QVariantMap deviceProperties();
    static QVariantMap deviceProperties(const DeviceFacts& facts);

    // "yyyy-MM-dd" of the date in the local time zone.
    static QString dayKey(const QDateTime& date);
    // The batch endpoint for a host (a base address with its scheme): host + "/batch/". Only
    // https, or plain http to this machine's loopback address, so that the key and the device
    // details never travel in the clear; anything else gives nothing.
    static std::optional<QUrl> endpointFor(const QString& host);
    // Whether an event belongs to the count tier (its distinct_id is the anonymous id).
    static bool isCountEvent(const Event& event);

signals:
    void consentChanged();
    void countingChanged();
    void noticeShownChanged();
    void noticeAcknowledgedChanged();

private:
    QDateTime now() const;
    bool storedBool(const QString& key) const;
    // Stored events, skipping entries that are not objects (`dropped` tells whether any were).
    QList<Event> readEvents(const QString& key, bool* dropped = nullptr) const;
    void writeEvents(const QString& key, const QList<Event>& events);
    void finishSend(const QList<Event>& batch, bool delivered);
    void armTimer();
    void stopTimer();
    void setConsentValue(Consent value);
    void setCountingValue(bool value);

    std::shared_ptr<AnalyticsStore> store_;
    QString key_;
    bool detailsEnabled_ = false;
    std::optional<QUrl> endpoint_;
    std::shared_ptr<AnalyticsTransport> transport_;
    Clock clock_;
    QTimer* timer_ = nullptr;
    bool sending_ = false;
    Consent consent_ = Consent::unknown;
    bool counting_ = true;
    bool noticeShown_ = false;
    bool noticeAcknowledged_ = false;
};
