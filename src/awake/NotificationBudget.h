#pragma once
// The rate limit of notifications: at most `maxPerHour` in any hour and none sooner than
// `minGap` seconds after the newest one; critical ones always go and still count. Kept in
// memory only: every start begins with an empty budget.

#include <QDateTime>
#include <vector>

struct NotificationBudget {
    int maxPerHour = 4;
    double minGap = 300;         // seconds
    std::vector<QDateTime> sent; // counted notifications within the last hour, oldest first
    int suppressed = 0;          // ordinary ones refused since one last went out

    // Whether a notification may go out now; records it when it may, counts it in
    // `suppressed` when it may not.
    bool allow(bool critical, const QDateTime& now);

    // Prints one line per case; true when all pass.
    static bool selfTest();
};
