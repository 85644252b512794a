#include "app/StatusPrint.h"

#include "app/AppModel.h"
#include "status/MachineStatus.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

namespace StatusPrint {

double waitSeconds(const std::optional<QString>& renderWait) {
    constexpr double fallback = 8;
    if (!renderWait) return fallback;
    bool ok = false;
    const double seconds = QLocale::c().toDouble(renderWait->trimmed(), &ok);
    // A wait without end is not a wait anyone meant.
    return ok && std::isfinite(seconds) ? seconds : fallback;
}

void runFor(double seconds) {
    if (!(seconds > 0)) return;
    const QDeadlineTimer deadline(qint64(std::min(seconds, 1e9) * 1000), Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        const qint64 left = std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX);
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

int write(const MachineStatus& status, std::FILE* out, std::FILE* err) {
    QString error;
    // The object's keys come out sorted.
    const std::optional<QByteArray> json = status.encode(QJsonDocument::Indented, &error);
    if (!json) {
        std::fputs(
            ("print-status: the snapshot cannot be encoded: " + error + u'\n').toUtf8().constData(),
            err);
        std::fflush(err);
        return 1;
    }
    QByteArray bytes = *json;
    // The document ends in a newline of the JSON writer's; the snapshot is written without one.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
    return 0;
}

int run(AppModel& model) {
    runFor(waitSeconds(qEnvironmentVariableIsSet("RENDER_WAIT")
                           ? std::optional(qEnvironmentVariable("RENDER_WAIT"))
                           : std::nullopt));
    return write(model.statusPayload(), stdout, stderr);
}

} // namespace StatusPrint
