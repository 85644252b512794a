#include "jobs/HookSpool.h"

#include "platform/ShownText.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

void HookSpool::want(const QString& agent, std::vector<Identifier> identifiers) {
    wanted_.insert(agent);
    if (!identifiers.empty()) identifiers_[agent] = std::move(identifiers);
}

QString HookSpool::freeText(const QString& raw) {
    // Cleaned before it is cut, so that the bound counts what can be seen.
    const QString text = ShownText::clean(raw);
    if (text.size() <= maxFreeTextLength) return text;
    qsizetype keep = maxFreeTextLength;
    if (text.at(keep - 1).isHighSurrogate()) --keep; // never half a character
    return text.left(keep) + QChar(0x2026);
}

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

std::optional<QString> HookSpool::invalid(const Event& event) const {
    const auto known = identifiers_.find(event.agent);
    if (known == identifiers_.end()) return std::nullopt;
    for (const Identifier& identifier : known->second) {
        const QJsonValue value = event.payload.value(identifier.key);
        if (value.isString() && value.toString().size() > identifier.maxLength)
            return QStringLiteral("(\"%1\" longer than %2 characters)")
                .arg(identifier.key)
                .arg(identifier.maxLength);
    }
    return std::nullopt;
}

std::vector<HookSpool::Event> HookSpool::drain() const {
    const QDir dir(folder_);
    if (!dir.exists()) return {};
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);

    struct Found {
        QString name;
        QDateTime at;
        qint64 cost;
    };
    std::vector<Found> found;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral(".json")) || name.startsWith(u'.')) continue;
        const QFileInfo info(dir.filePath(name));
        QDateTime at = info.lastModified().toUTC();
        if (!at.isValid()) at = now;
        // A file past the cap is dropped unread, so only its opening counts.
        const qint64 size = info.size() <= maxEventBytes ? info.size() : 0;
        found.push_back(Found{name, at, std::max(size, minFileCost)});
    }
    // Oldest first, as the events come out: what one drain leaves is newer than all it took.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.at < b.at; });

    std::vector<Event> events;
    qint64 spent = 0;
    for (const Found& entry : found) {
        if (spent > 0 && spent + entry.cost > maxDrainBytes) break;
        spent += entry.cost;
        const QString& name = entry.name;
        const QString path = dir.filePath(name);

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
        Event event{pieces.first(), entry.at, doc.object()};
        QFile::remove(path);
        if (const auto why = invalid(event)) {
            qWarning().noquote() << "hook spool: dropped" << name << *why;
            continue;
        }
        events.push_back(std::move(event));
    }
    return events;
}
