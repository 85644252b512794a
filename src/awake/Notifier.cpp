/*
 * Builds the text of event notifications and sends it, within the rate budget, to the local
 * notification service and to an optional cloud sink. The constructor watches the service for
 * changes of owner and probes it, keeping serviceAnswers_ and signalling when it flips. Every
 * event method ends in send(), which applies the budget, cleans the text, appends how many updates
 * were held back and then delivers.
 */
#include "awake/Notifier.h"

#include "platform/LocalNotifications.h"
#include "platform/Runtime.h"
#include "platform/ShownText.h"

#include <algorithm>
#include <QPointer>
#include <cmath>

namespace {
const QString kMiddleDot = QStringLiteral(" \u00B7 ");
const QString kDegree = QStringLiteral("\u00B0");
} // namespace

Notifier::Notifier(Clock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {
    // Without a given clock, the current UTC time is used.
    if (!clock_) clock_ = [] { return QDateTime::currentDateTimeUtc(); };
    // An inert process shows nothing and does not even look for a notification service.
    if (Runtime::inert.load()) return;
    // A notification daemon may start after the program (or be replaced): each change of the
    // service's owner is asked about again.
    const QPointer<Notifier> self(this);
    serviceWatch_ = platform::LocalNotifications::current().watchService([self] {
        if (self) self->probeService();
    });
    probeService();
}

Notifier::~Notifier() = default;

void Notifier::probeService() {
    // Each probe gets a number, and only the answer to the newest one is taken, so a slow answer
    // from an older probe cannot overwrite a newer one.
    const quint64 probe = ++probes_;
    const QPointer<Notifier> self(this);
    platform::LocalNotifications::current().probe([self, probe](bool answers) {
        if (!self || probe != self->probes_) return;
        if (self->serviceAnswers_ == answers) return;
        self->serviceAnswers_ = answers;
        emit self->notificationServiceChanged();
    });
}

void Notifier::send(const QString& rawTitle, const QString& body, const QString& kind,
                    bool critical) {
    // A "test" notification skips the budget entirely and is not recorded in it.
    if (kind != QStringLiteral("test") && !budget_.allow(critical, clock_())) return;
    // Names in a notification (an agent's folder, the process running hot) come from outside.
    const QString title = ShownText::clean(rawTitle);

    // The held-back count is reset whenever anything goes out, tests included. With 2 held, the
    // body ends " (+2 more updates in the app)".
    const int held = budget_.suppressed;
    budget_.suppressed = 0;
    QString fullBody = ShownText::clean(body);
    if (held > 0)
        fullBody += QStringLiteral(" (+") + QString::number(held) + QStringLiteral(" more update") +
                    (held == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in the app)");

    deliverLocal(title, fullBody);
    // The cloud sink gets the same cleaned text even when local delivery is skipped.
    if (cloudEventSink_) cloudEventSink_(title, fullBody, kind);
}

void Notifier::deliverLocal(const QString& title, const QString& body) {
    if (!canUseLocalNotifications()) return;
    platform::LocalNotifications& local = platform::LocalNotifications::current();
    // Authorization is requested once per Notifier, on its first local delivery.
    if (!authRequested_) {
        authRequested_ = true;
        local.requestAuthorization();
    }
    local.post(title, body);
}

QString Notifier::format(double seconds) {
    // Whole minutes, cut toward zero, at least 1. Out-of-range input still gives a sane text.
    double m = std::trunc(seconds / 60);
    // NaN fails this test and becomes 1 as well. The cap at 1e15 keeps the conversion to qint64 in
    // range. 59 s gives "1m"; 3725 s gives 62 minutes, shown as "1h 2m".
    if (!(m >= 1)) m = 1;
    const qint64 minutes = qint64(std::min(m, 1e15));
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("m");
    return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) +
           QStringLiteral("m");
}

void Notifier::agentsFinished(const QStringList& names, std::optional<double> duration,
                              std::optional<double> peakRAM, std::optional<double> peakTemp) {
    // With no names the title reads "agents finished".
    QString title = names.isEmpty() ? QStringLiteral("agents") : names.join(QStringLiteral(", "));
    title += QStringLiteral(" finished");
    if (duration) title += QStringLiteral(" - ") + format(*duration);

    QStringList parts{QStringLiteral("This computer can sleep again.")};
    if (peakRAM)
        parts << QStringLiteral("RAM peak ") + QString::number(*peakRAM, 'f', 1) +
                     QStringLiteral(" GB");
    if (peakTemp) parts << QStringLiteral("peak ") + QString::number(*peakTemp, 'f', 0) + kDegree;
    send(title, parts.join(kMiddleDot), QStringLiteral("finished"), false);
}

void Notifier::guardrailTripped(int percent) {
    send(QStringLiteral("Battery guardrail: ") + QString::number(percent) + QStringLiteral("%"),
         QStringLiteral("Released the awake hold. This computer will sleep to save the battery."),
         QStringLiteral("guardrail"), true);
}

void Notifier::runningHot(bool throttling, std::optional<double> temperature,
                          std::optional<Culprit> culprit) {
    // Only throttling is reported; otherwise nothing is sent and the budget is untouched.
    if (!throttling) return;
    QString title = QStringLiteral("This computer is hot and throttling");
    if (temperature)
        title += QStringLiteral(" (") + QString::number(*temperature, 'f', 0) + kDegree +
                 QStringLiteral(")");
    QString body = QStringLiteral("The system is slowing the CPU down to cool off.");
    if (culprit)
        body += QStringLiteral(" ") + culprit->name + QStringLiteral(" is using ") +
                QString::number(culprit->percent) +
                QStringLiteral("% CPU, the most of any process.");
    else
        body += QStringLiteral(" No single process stands out.");
    send(title, body, QStringLiteral("thermal"), true);
}
