/*
 * Remembers each dev server's recent memory and CPU samples so that one call of annotate() can
 * both record the new sample and derive the figures from the samples kept. Histories are keyed by
 * pid plus start time. Each call drops samples older than `span`, forgets servers absent from the
 * list, and asks the process table whether each pid is stopped.
 */
#include "workspace/ServerHistory.h"

#include "platform/ProcessTable.h"

#include <set>

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

bool isStopped(int32_t pid) {
    auto identity = platform::ProcessTable::current().identity(pid);
    return identity && identity->stopped;
}

} // namespace

QString ServerHistory::key(const DevServer& server) {
    const double started =
        server.startedAt ? double(server.startedAt->toMSecsSinceEpoch()) / 1000.0 : 0.0;
    // The shortest text that reads back as the same number, always with a fraction.
    QString text = QString::number(started, 'f', QLocale::FloatingPointShortest);
    // 12.25 prints as "12.25" and is left alone, while 12.0 prints as "12" and becomes "12.0".
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return QString::number(server.pid) + u'-' + text;
}

std::vector<DevServer> ServerHistory::annotate(std::vector<DevServer> servers,
                                               const QDateTime& now) {
    std::set<QString> seen;
    for (DevServer& s : servers) {
        const QString k = key(s);
        seen.insert(k);

        std::vector<Sample> kept;
        if (auto it = samples_.find(k); it != samples_.end()) {
            for (const Sample& sample : it->second)
                if (secondsBetween(sample.at, now) <= span) kept.push_back(sample);
        }
        kept.push_back({now, s.gb, s.cpu});

        const double oldestAge = secondsBetween(kept.front().at, now);
        // An oldest sample 1500 s old passes the 1200 s bar and gives gbWasMin 25; a history
        // younger than 20 minutes leaves gbWas unset.
        if (oldestAge >= minSpan) {
            s.gbWas = kept.front().gb;
            s.gbWasMin = int(oldestAge / 60.0);
        }

        // The run of samples at a full core that ends with the newest one.
        std::optional<QDateTime> runStart;
        // Walks back from the newest sample while CPU stays at or above `fullCore`; a newest
        // sample below it leaves runStart empty and busyMin unset.
        for (auto it = kept.rbegin(); it != kept.rend() && it->cpu >= fullCore; ++it)
            runStart = it->at;
        if (runStart) {
            const double busy = secondsBetween(*runStart, now);
            // A run shorter than 60 s leaves busyMin unset; 150 s gives 2.
            if (busy >= 60) s.busyMin = int(busy / 60.0);
        }

        s.paused = isStopped(s.pid);
        samples_[k] = std::move(kept);
    }
    // Histories whose key was not seen in this call are erased, so a pid that returns later starts
    // afresh.
    for (auto it = samples_.begin(); it != samples_.end();) {
        if (seen.count(it->first))
            ++it;
        else
            it = samples_.erase(it);
    }
    return servers;
}
