/*
 * allow() first clamps dates that lie in the future, then drops entries older than an hour, and
 * only then checks an ordinary notification against the count and the gap. selfTest() runs two
 * fixed scenarios from a fixed UTC time and reports each case.
 */
#include "awake/NotificationBudget.h"

#include "platform/SelfTestOutput.h"

#include <algorithm>

bool NotificationBudget::allow(bool critical, const QDateTime& now) {
    // A clock set back would leave dates in the future that hold every ordinary notification
    // back until the clock catches up again; such a date counts as now instead.
    for (QDateTime& date : sent)
        if (date > now) date = now;
    // An entry is dropped once it is more than 3,600,000 ms (one hour) old. One exactly an hour
    // old still counts.
    sent.erase(std::remove_if(sent.begin(), sent.end(),
                              [&](const QDateTime& d) { return d.msecsTo(now) > 3'600'000; }),
               sent.end());
    if (!critical) {
        const bool full = int(sent.size()) >= maxPerHour;
        // The gap is measured in seconds from the newest entry: one sent 120 s ago with minGap 300
        // is too soon.
        const bool tooSoon = !sent.empty() && sent.back().msecsTo(now) / 1000.0 < minGap;
        if (full || tooSoon) {
            ++suppressed;
            return false;
        }
    }
    // Critical notifications are recorded too, so they use up the hourly count and restart the
    // gap.
    sent.push_back(now);
    return true;
}

bool NotificationBudget::selfTest() {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    const QString prefix = QStringLiteral("budget");
    bool all = true;

    NotificationBudget budget;
    all &= SelfTestOutput::report(prefix, QStringLiteral("first ping goes out"),
                                  budget.allow(false, t0));
    all &=
        SelfTestOutput::report(prefix, QStringLiteral("a second one within 5 minutes is held back"),
                               !budget.allow(false, t0.addSecs(120)));
    all &= SelfTestOutput::report(prefix, QStringLiteral("critical always goes out"),
                                  budget.allow(true, t0.addSecs(130)));
    // Only the ping at 120 s was refused. The critical one does not reset `suppressed` here.
    all &= SelfTestOutput::report(prefix, QStringLiteral("held-back count is reported once"),
                                  budget.suppressed == 1);

    NotificationBudget fresh;
    int allowed = 0;
    // Sends come every 360 s, clearing the 300 s gap, so those at 0, 360, 720 and 1080 s pass. The
    // rest, up to 3240 s, fall within the hour of the first and find the count full.
    for (int k = 0; k < 10; ++k)
        allowed += fresh.allow(false, t0.addSecs(k * 360));
    all &= SelfTestOutput::report(
        prefix, QStringLiteral("never more than 4 an hour, however many events"), allowed == 4);
    return all;
}
