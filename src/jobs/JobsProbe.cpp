#include "jobs/JobsProbe.h"

#include "jobs/JobRegistry.h"
#include "jobs/LiveSystem.h"
#include "jobs/SleepAssertionDetector.h"

#include <cmath>
#include <cstdio>
#include <future>
#include <QEventLoop>
#include <QLocale>
#include <QStringList>
#include <QTimer>

namespace JobsProbe {
namespace {

void print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // The probe runs for a while; whoever watches it through a pipe sees each line at once.
    std::fflush(stdout);
}

QString jobLine(const Job& job) {
    const QString separator = QStringLiteral(" · ");
    QStringList facts;
    for (const Job::Fact& fact : job.facts)
        facts << fact.text;
    return QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat) +
           QStringLiteral("  ") + job.source + separator + job.title + QStringLiteral(" state=") +
           job.stateWord().value_or(QStringLiteral("none")) + separator + facts.join(separator);
}

} // namespace

double seconds(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--probe-jobs"));
    if (at < 0 || at + 1 >= arguments.size()) return 60;
    bool ok = false;
    const double value = arguments.at(at + 1).toDouble(&ok);
    if (!ok || std::isnan(value)) return 60;
    // "inf" reads as a number; a very long run is what it asks for.
    return std::min(value, 1e9);
}

int run(double seconds) {
    auto detector = std::make_shared<SleepAssertionDetector>(LiveSystem::sys());
    detector->setMinHold(5);
    detector->setFollow(6);
    JobRegistry registry({detector});
    // The probe prints no machine; asking for this machine's identifier would store a new one
    // in the person's settings.
    registry.setMachine([] { return QStringLiteral("probe"); });

    // Read now, off the main thread: there the list answers from its last reading, and this
    // probe has none yet.
    const auto holders = std::async(std::launch::async, [] { return LiveSystem::holders(); }).get();
    for (const SleepAssertionDetector::Holder& holder : holders)
        print(QStringLiteral("holding now: ") + holder.name + QStringLiteral(" pid ") +
              QString::number(holder.pid) + u' ' + holder.bundleID.value_or(QString()));

    std::map<QString, std::vector<Job::Fact>> printed;
    const QDateTime deadline =
        QDateTime::currentDateTimeUtc().addMSecs(qint64(std::max(seconds, 0.0) * 1000.0));
    while (QDateTime::currentDateTimeUtc() < deadline) {
        registry.tick(QDateTime::currentDateTimeUtc());
        for (const auto& [id, job] : registry.jobs()) {
            const auto known = printed.find(id);
            if (known != printed.end() && known->second == job.facts) continue;
            printed[id] = job.facts;
            print(jobLine(job));
        }
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return 0;
}

} // namespace JobsProbe
