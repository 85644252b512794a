/*
 * Runs one live check of the analytics service from a developer's machine. It builds a service
 * over an in-memory store and the network transport, then marks the notice shown so the count tier
 * starts sending. It then polls the log until every entry reads as sent or fifteen seconds pass,
 * and prints each entry's state.
 */
#include "analytics/AnalyticsProbe.h"

#include "analytics/Analytics.h"
#include "analytics/MemoryAnalyticsStore.h"
#include "analytics/URLSessionTransport.h"
#include "platform/Environment.h"

#include <algorithm>
#include <cstdio>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace AnalyticsProbe {
namespace {

void printLine(const QString& text) {
    const QByteArray line = (text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

bool allSent(const std::vector<Analytics::Entry>& entries) {
    return std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.sent; });
}

// Lets the network callbacks run for a while.
void runLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int run() {
    platform::Environment& env = platform::Environment::current();
    Analytics analytics(std::make_shared<MemoryAnalyticsStore>(),
                        env.value(QStringLiteral("TOLVENOR_ANALYTICS_KEY")),
                        env.value(QStringLiteral("TOLVENOR_ANALYTICS_HOST")), std::nullopt,
                        std::make_shared<URLSessionTransport>());
    if (!analytics.isConfigured()) {
        printLine(QStringLiteral("probe: no key (set TOLVENOR_ANALYTICS_KEY)"));
        return 2;
    }
    // This is what starts the count tier; without it nothing is queued, recent() stays empty and
    // the probe returns 1.
    analytics.markNoticeShown();

    const QDeadlineTimer deadline(15000);
    auto entries = analytics.recent();
    // An empty log ends the wait at once; each runLoop lets pending transport completions run
    // before the log is read again.
    while (!entries.empty() && !allSent(entries) && !deadline.hasExpired()) {
        runLoop(100);
        entries = analytics.recent();
    }
    entries = analytics.recent();
    if (entries.empty()) return 1;
    for (const auto& e : entries)
        printLine((e.sent ? QStringLiteral("sent   ") : QStringLiteral("WAITING")) + u' ' + e.name);
    return allSent(entries) ? 0 : 1;
}

} // namespace AnalyticsProbe
