#pragma once
// The last 65 minutes of each dev server's memory and CPU: how much memory it had at the start
// of that window, how long it has kept a core busy, and whether it is paused.

#include "workspace/DevServer.h"

#include <map>
#include <QDateTime>
#include <QString>
#include <vector>

class ServerHistory {
public:
    static constexpr double span = 3900;    // seconds of samples kept
    static constexpr double minSpan = 1200; // age the oldest sample needs to serve as "was"
    static constexpr double fullCore = 100; // percent that counts as a full core

    // Records one sample per server and returns the servers, in order, with `gbWas`,
    // `gbWasMin`, `busyMin` and `paused` filled in. Servers missing from the list lose their
    // history.
    std::vector<DevServer> annotate(std::vector<DevServer> servers, const QDateTime& now);

    // A server's identity across samples: its pid and start time, so that a reused pid starts
    // afresh ("4242-12.25"; "4242-0.0" without a start time).
    static QString key(const DevServer& server);

    // Number of servers with a history (for tests).
    size_t size() const { return samples_.size(); }

private:
    struct Sample {
        QDateTime at;
        double gb = 0;
        double cpu = 0;
    };
    std::map<QString, std::vector<Sample>> samples_;
};
