#pragma once
// The one sender of notifications: shown on this machine and handed, with the same texts, to a
// sink that forwards them to the phone, all within the notification budget.

#include "awake/NotificationBudget.h"

#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class Notifier : public QObject {
    Q_OBJECT
public:
    using EventSink =
        std::function<void(const QString& title, const QString& body, const QString& kind)>;
    using Clock = std::function<QDateTime()>;

    struct Culprit {
        QString name;
        int percent = 0;
    };

    // `clock` gives the current time (the system clock when empty).
    explicit Notifier(Clock clock = {}, QObject* parent = nullptr);
    ~Notifier() override;

    // Receives every notification that goes out (the cloud sync's event publisher).
    const EventSink& cloudEventSink() const { return cloudEventSink_; }
    void setCloudEventSink(EventSink sink) { cloudEventSink_ = std::move(sink); }

    // Whether notifications are shown on this machine at all: a notification service answered
    // on the session bus when last asked. Asked at creation (the answer may come later) and
    // again whenever a service starts or goes.
    bool canUseLocalNotifications() const { return serviceAnswers_.value_or(false); }
    // The last answer; none before the first (and always in an inert process).
    std::optional<bool> notificationService() const { return serviceAnswers_; }

    // The one delivery path. Kind "test" bypasses the budget; critical ones always go.
    void send(const QString& title, const QString& body, const QString& kind, bool critical);

    // `duration` in seconds, `peakRAM` in GB, `peakTemp` in degrees.
    void agentsFinished(const QStringList& names, std::optional<double> duration,
                        std::optional<double> peakRAM, std::optional<double> peakTemp);
    void guardrailTripped(int percent);
    void runningHot(bool throttling, std::optional<double> temperature,
                    std::optional<Culprit> culprit);

signals:
    // `notificationService` changed.
    void notificationServiceChanged();

private:
    // Asks the notification service again; the newest answer wins.
    void probeService();
    void deliverLocal(const QString& title, const QString& body);
    static QString format(double seconds);

    EventSink cloudEventSink_;
    std::optional<bool> serviceAnswers_;
    quint64 probes_ = 0;
    std::unique_ptr<QObject> serviceWatch_;
    bool authRequested_ = false;
    NotificationBudget budget_;
    Clock clock_;
};
