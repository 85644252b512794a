#include "jobs/HookSpool.h"

#include "platform/SmallFile.h"

#include <algorithm>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

std::vector<HookSpool::Event> HookSpool::take(const QString& agent, const QDateTime& now) {
    wanted_.insert(agent);
    if (!drainedAt_ || *drainedAt_ != now) {
        // What was left over from the last tick belongs to no detector: an agent the program
        // does not follow, or a name without a "-". Holding it would grow without end.
        std::erase_if(pending_, [&](const Event& e) { return !wanted_.count(e.agent); });
        std::vector<Event> fresh = drain();
        pending_.insert(pending_.end(), std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
        drainedAt_ = now;
    }
    std::vector<Event> taken;
    std::vector<Event> kept;
    for (Event& e : pending_)
        (e.agent == agent ? taken : kept).push_back(std::move(e));
    pending_ = std::move(kept);
    return taken;
}

std::vector<HookSpool::Event> HookSpool::drain() const {
    const QDir dir(folder_);
    if (!dir.exists()) return {};
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<Event> events;
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral(".json")) || name.startsWith(u'.')) continue;
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        QDateTime at = info.lastModified().toUTC();
        if (!at.isValid()) at = QDateTime::currentDateTimeUtc();

        // Capped and non-blocking: a huge file or a pipe under an event's name is dropped
        // without being read into memory.
        const SmallFile::Result file = SmallFile::read(path, maxEventBytes);
        if (file.outcome != SmallFile::Outcome::read) {
            if (file.outcome == SmallFile::Outcome::refused)
                qWarning().noquote()
                    << "hook spool: dropped" << name << "(not a regular file of at most 1 MiB)";
            QFile::remove(path);
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            QFile::remove(path);
            continue;
        }
        const QStringList pieces = name.split(u'-', Qt::SkipEmptyParts);
        if (pieces.isEmpty()) {
            QFile::remove(path);
            continue;
        }
        events.push_back(Event{pieces.first(), at, doc.object()});
        QFile::remove(path);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    return events;
}
