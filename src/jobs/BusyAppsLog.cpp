#include "jobs/BusyAppsLog.h"

#include "jobs/AgentHooks.h"
#include "jobs/SettingsFile.h"
#include "platform/AtomicFile.h"
#include "platform/Runtime.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>
#include <utility>

namespace {

std::optional<QDateTime> parseDate(const QString& text) {
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return date.toUTC();
}

QString dateText(const QDateTime& date) {
    // Whole seconds, as the file has always been written.
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODate);
}

} // namespace

BusyAppsLog::BusyAppsLog(std::optional<QString> file) : file_(std::move(file)) {
    if (!file_) return;
    // A regular file of a sane size only: whatever else sits at the path (a FIFO) must not
    // hold up the start.
    const auto bytes = SmallFile::bytes(*file_, maxFileBytes);
    if (!bytes) return;
    if (auto loaded = decode(*bytes)) entries_ = std::move(*loaded);
}

QString BusyAppsLog::liveFile() {
    return AgentHooks::live().supportFolder() + QStringLiteral("/busy-apps.json");
}

void BusyAppsLog::observe(const std::vector<QString>& keys, const QDateTime& now) {
    const std::set<QString> present(keys.begin(), keys.end());
    for (const QString& key : present) {
        Entry& entry = entries_[key];
        if (const auto held = holding_.find(key); held != holding_.end()) {
            // A gap between two observations (the machine slept) counts for at most a minute;
            // a clock that went back counts nothing, so totals only grow.
            const double gap = double(held->second.msecsTo(now)) / 1000.0;
            entry.seconds += std::clamp(gap, 0.0, countCapSeconds);
        } else {
            entry.holds += 1;
        }
        entry.last = now;
        holding_[key] = now;
    }
    std::erase_if(holding_, [&](const auto& held) { return !present.count(held.first); });

    if (!savedAt_ || double(savedAt_->msecsTo(now)) / 1000.0 > saveEverySeconds) {
        save();
        savedAt_ = now;
    }
}

bool BusyAppsLog::save() const {
    if (!file_ || Runtime::inert) return false;
    // The log may be the first thing the program writes into its support folder, which keeps
    // the hook events too: made private, like every folder of the program's there.
    SettingsFile::makeFolder(QFileInfo(*file_).absolutePath(), mode_t(0700));
    // The log is the program's own file: a link found at its path is replaced, never written
    // through (it may name any file of the person's).
    const auto error =
        AtomicFile::replace(*file_, encode(entries_), AtomicFile::Options::ownFile());
    if (!error) {
        failureSaid_ = false;
        return true;
    }
    // Once per run of failures: a full disk would otherwise say it every five minutes.
    if (!std::exchange(failureSaid_, true)) {
        const QString line = QStringLiteral("busy-apps log not saved: %1").arg(*error);
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        std::fflush(stderr);
    }
    return false;
}

QByteArray BusyAppsLog::encode(const std::map<QString, Entry>& entries) {
    // QJsonObject keeps its members sorted by name, which is the order the file promises.
    QJsonObject root;
    for (const auto& [key, entry] : entries) {
        QJsonObject o;
        o.insert(QStringLiteral("seconds"), std::isfinite(entry.seconds) ? entry.seconds : 0.0);
        o.insert(QStringLiteral("holds"), qint64(entry.holds));
        if (entry.last) o.insert(QStringLiteral("last"), dateText(*entry.last));
        root.insert(key, o);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<std::map<QString, BusyAppsLog::Entry>> BusyAppsLog::decode(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    std::map<QString, Entry> out;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!it.value().isObject()) return std::nullopt;
        const QJsonObject o = it.value().toObject();
        const QJsonValue seconds = o.value(QStringLiteral("seconds"));
        const QJsonValue holds = o.value(QStringLiteral("holds"));
        if (!seconds.isDouble() || !holds.isDouble()) return std::nullopt;
        // A count must be a whole number that fits the counter.
        const double h = holds.toDouble();
        if (h != std::floor(h) || std::abs(h) > 9.0e15) return std::nullopt;
        Entry entry{seconds.toDouble(), int64_t(h), std::nullopt};
        const QJsonValue last = o.value(QStringLiteral("last"));
        if (!last.isUndefined() && !last.isNull()) {
            if (!last.isString()) return std::nullopt;
            entry.last = parseDate(last.toString());
            if (!entry.last) return std::nullopt;
        }
        out.emplace(it.key(), entry);
    }
    return out;
}
