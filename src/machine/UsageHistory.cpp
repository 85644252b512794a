/*
 * Tracks which workloads used the processor and the battery. Each record call names every workload
 * once and appends the busiest few to recent_. It then opens or reuses the current hour's bucket,
 * drops buckets a day old, and adds each workload's energy and CPU time. It saves the hours as
 * JSON to user defaults at most every saveInterval seconds. The constructor reloads the saved
 * hours and discards the stale ones. The payload methods turn recent_ and hours_ into rounded
 * figures, and the branch cache behind name is shared by every instance for the life of the
 * process.
 */
#include "machine/UsageHistory.h"

#include "machine/AppIcons.h"
#include "machine/History.h"
#include "platform/Defaults.h"
#include "record/Rounding.h"
#include "workspace/Checkout.h"
#include "workspace/WorktreeName.h"
#include "workspace/WorktreeProcesses.h"

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The user-defaults key the hours are read from and written to; anything saved under another key
// is not seen.
const QString kKey = QStringLiteral("usageHours.v1");
const QString kDot = QStringLiteral(" · ");
// Seconds from 1970-01-01 to 2001-01-01, the reference date of the saved form.
constexpr qint64 kReferenceOffset = 978307200;

// A checkout's root folder to its branch, learnt once per root for the life of the process.
std::map<QString, QString>& branches() {
    // A function-local static, so the cache is built on first use and shared by every
    // UsageHistory.
    static std::map<QString, QString> map;
    return map;
}

// cleanPath drops a trailing slash first, so "/home/a/site/" yields "site" rather than an empty
// name.
QString lastComponent(const QString& path) {
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

QJsonObject toObject(const std::map<QString, double>& map) {
    QJsonObject o;
    for (const auto& [name, value] : map)
        o.insert(name, value);
    return o;
}

// Rejects the whole map if the value is not an object or any member is not a number, so one bad
// entry makes decode fail.
std::optional<std::map<QString, double>> fromObject(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    std::map<QString, double> map;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isDouble()) return std::nullopt;
        map[it.key()] = it.value().toDouble();
    }
    return map;
}

// Checked before saving, since JSON cannot hold NaN or infinity.
bool allFinite(const std::map<QString, double>& map) {
    return std::all_of(map.begin(), map.end(),
                       [](const auto& entry) { return std::isfinite(entry.second); });
}

} // namespace

UsageHistory::UsageHistory() : UsageHistory(QDateTime::currentDateTimeUtc()) {}

// Missing or undecodable data leaves hours_ empty instead of failing. lastSaved_ starts invalid,
// so the first record saves at once.
UsageHistory::UsageHistory(const QDateTime& now) : lastSaved_(QDateTime()) {
    const std::optional<QByteArray> data = platform::Defaults::standard().data(kKey);
    if (!data) return;
    const std::optional<std::vector<Hour>> saved = decode(*data);
    if (!saved) return;
    const qint64 seconds = now.toSecsSinceEpoch();
    // Keeps hours that started less than 86400 seconds before now. With now at 100000, an hour
    // starting at 14400 stays, and one at 10800 (89200 seconds ago) is dropped.
    for (const Hour& hour : *saved)
        if (seconds - hour.start < daySeconds) hours_.push_back(hour);
}

void UsageHistory::forgetBranches() {
    branches().clear();
}

QString UsageHistory::name(const Workload& w) {
    // The folder is tested before the kind, so any workload with a folder is named by its title
    // and folder.
    if (w.folder) return w.title + kDot + lastComponent(*w.folder);
    if (w.kind == Workload::Kind::app) return w.title;

    // Strips a trailing version such as " (v2.1.0)" from the lead before classifying, so every
    // version of one tool books under one name.
    static const QRegularExpression version(QStringLiteral(" \\(v[0-9.]+\\)$"));
    QString lead = w.lead;
    lead.remove(version);
    const QString tool = WorktreeProcesses::classify(lead);
    if (w.root) {
        auto& known = branches();
        auto it = known.find(*w.root);
        if (it == known.end()) {
            // A branch that cannot be read is not remembered: the next sample tries again.
            if (const std::optional<QString> branch = Checkout::branch(*w.root))
                it = known.emplace(*w.root, *branch).first;
        }
        // Once a root's branch is cached it is reused even if the checkout later switches branch,
        // until forgetBranches clears it.
        if (it != known.end()) return tool + kDot + it->second;
    }
    // Falls back to the meaningful part of the title, or to the fixed words when that lookup
    // returns nothing.
    return tool + kDot +
           WorktreeName::meaningful(w.title).value_or(QStringLiteral("agent worktree"));
}

void UsageHistory::record(const std::vector<Workload>& workloads, double elapsed, bool onBattery) {
    record(workloads, elapsed, onBattery, QDateTime::currentDateTimeUtc());
}

void UsageHistory::record(const std::vector<Workload>& workloads, double elapsed, bool onBattery,
                          const QDateTime& now) {
    // Names are computed once and shared by the sample and the hourly totals, so name's branch
    // lookup runs once per workload per call.
    std::vector<std::pair<const Workload*, QString>> named;
    named.reserve(workloads.size());
    for (const Workload& w : workloads)
        named.emplace_back(&w, name(w));

    // The busiest workloads of this sample; an empty sample is kept too.
    std::vector<const std::pair<const Workload*, QString>*> busy;
    for (const auto& pair : named)
        // Power that is not a number cannot be shown; such a workload sits this sample out.
        if (pair.first->cpu >= 1.0 && std::isfinite(pair.first->watts)) busy.push_back(&pair);
    // The sort is stable, so workloads with equal CPU keep their input order when the top five are
    // cut.
    std::stable_sort(busy.begin(), busy.end(),
                     [](const auto* a, const auto* b) { return a->first->cpu > b->first->cpu; });
    // With eight busy workloads only the five highest are kept; five or fewer are kept as they
    // are.
    if (busy.size() > entriesPerSample) busy.resize(entriesPerSample);
    std::vector<Entry> sample;
    sample.reserve(busy.size());
    for (const auto* pair : busy)
        sample.push_back({pair->second, pair->first->cpu, pair->first->watts});
    appendToHistory(recent_, std::move(sample));

    const qint64 seconds = now.toSecsSinceEpoch();
    // Floors now to the start of its hour: at 7325.5 seconds since the epoch this gives 2 × 3600 =
    // 7200.
    const qint64 hourStart =
        qint64(std::floor(double(now.toMSecsSinceEpoch()) / 1000.0 / hourSeconds)) * hourSeconds;
    // A new bucket opens only when the last one belongs to another hour, so repeated samples
    // within one hour add to the same bucket.
    if (hours_.empty() || hours_.back().start != hourStart)
        hours_.push_back(Hour{hourStart, {}, {}, {}});
    // Drops buckets that started a day or more ago. At now = 90000, a bucket starting at 3600
    // (exactly 86400 seconds back) goes.
    hours_.erase(std::remove_if(hours_.begin(), hours_.end(),
                                [&](const Hour& h) { return seconds - h.start >= daySeconds; }),
                 hours_.end());
    // The current hour's bucket is never a day old, so it is still the last one.
    Hour& current = hours_.back();

    for (const auto& [w, name] : named) {
        // A workload with neither positive power nor positive CPU adds nothing; the negated tests
        // treat NaN as not positive.
        if (!(w->watts > 0) && !(w->cpu > 0)) continue;
        const double joules = elapsed * w->watts;
        // CPU is a percent of one core: 150 % over 10 seconds gives 15 CPU-seconds.
        const double cpuSeconds = elapsed * w->cpu / 100;
        // A reading that is not a number would spoil the totals for a whole day.
        if (!std::isfinite(joules) || !std::isfinite(cpuSeconds)) continue;
        current.joules[name] += joules;
        // Battery energy is a subset of the joules, booked only for samples taken on battery.
        if (onBattery) current.batteryJoules[name] += joules;
        current.cpuSeconds[name] += cpuSeconds;
        // An app's icon is looked up only until one is found, and then kept even after its hours
        // age out; a failed lookup is retried on the next sample.
        if (w->kind == Workload::Kind::app && !icons_.count(name))
            if (const std::optional<AppIcons::Ref> ref = AppIcons::ref(w->title, w->pids))
                icons_[name] = ref->bundleID;
    }

    // Saves on the first record, then only once more than 300 seconds have passed since the last
    // successful save.
    if (!lastSaved_.isValid() || lastSaved_.msecsTo(now) > saveInterval * 1000) save(now);
}

void UsageHistory::save(const QDateTime& now) {
    // Any non-finite total abandons the whole save and leaves lastSaved_ as it was, so every later
    // record attempts it again.
    for (const Hour& h : hours_)
        if (!allFinite(h.joules) || !allFinite(h.batteryJoules) || !allFinite(h.cpuSeconds))
            return; // cannot be written faithfully: the next sample tries again
    platform::Defaults::standard().set(kKey, encode(hours_));
    lastSaved_ = now;
}

QByteArray UsageHistory::encode(const std::vector<Hour>& hours) {
    QJsonArray array;
    for (const Hour& h : hours) {
        QJsonObject o;
        // Starts are saved relative to 2001-01-01: an hour starting at 978310800 seconds after
        // 1970 is written as 3600.
        o.insert(QStringLiteral("start"), double(h.start - kReferenceOffset));
        o.insert(QStringLiteral("joules"), toObject(h.joules));
        o.insert(QStringLiteral("batteryJoules"), toObject(h.batteryJoules));
        o.insert(QStringLiteral("cpuSeconds"), toObject(h.cpuSeconds));
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<UsageHistory::Hour>> UsageHistory::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Invalid JSON, or a top level other than an array, rejects all of the data and not only the
    // bad part.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    std::vector<Hour> hours;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject()) return std::nullopt;
        const QJsonObject o = element.toObject();
        const QJsonValue start = o.value(QStringLiteral("start"));
        // A start that is missing, not a number or infinite rejects the whole saved form.
        if (!start.isDouble() || !std::isfinite(start.toDouble())) return std::nullopt;
        auto joules = fromObject(o.value(QStringLiteral("joules")));
        auto battery = fromObject(o.value(QStringLiteral("batteryJoules")));
        auto cpu = fromObject(o.value(QStringLiteral("cpuSeconds")));
        if (!joules || !battery || !cpu) return std::nullopt;
        // The saved start is rounded to the nearest second before the offset is added back, so
        // 3600.4 becomes 978310800.
        hours.push_back(Hour{qint64(std::llround(start.toDouble())) + kReferenceOffset,
                             std::move(*joules), std::move(*battery), std::move(*cpu)});
    }
    return hours;
}

std::vector<TopSample> UsageHistory::recentPayload() const {
    std::vector<TopSample> out;
    out.reserve(recent_.size());
    for (const std::vector<Entry>& sample : recent_) {
        TopSample top;
        std::vector<double> watts;
        for (const Entry& e : sample) {
            top.n.push_back(e.name);
            // CPU goes out as a whole percent and watts to tenths; recent_ itself keeps the
            // unrounded values.
            top.c.push_back(Rounding::nearest(e.cpu));
            watts.push_back(Rounding::tenth(e.watts));
        }
        top.w = std::move(watts);
        out.push_back(std::move(top));
    }
    return out;
}

UsageDay UsageHistory::dayPayload() const {
    return dayPayload(QDateTime::currentDateTimeUtc());
}

UsageDay UsageHistory::dayPayload(const QDateTime& now) const {
    std::map<QString, double> joules, battery, cpu;
    for (const Hour& h : hours_) {
        for (const auto& [name, value] : h.joules)
            joules[name] += value;
        for (const auto& [name, value] : h.batteryJoules)
            battery[name] += value;
        for (const auto& [name, value] : h.cpuSeconds)
            cpu[name] += value;
    }
    // Names are ranked by energy alone. The sort is stable, so equal totals keep the map's key
    // order.
    std::vector<std::pair<QString, double>> ranked(joules.begin(), joules.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    UsageDay day;
    double total = 0;
    double totalBattery = 0;
    // The totals run over every name, not only the twelve listed, so the items can sum to less
    // than totalWh.
    for (const auto& [name, value] : joules)
        total += value;
    for (const auto& [name, value] : battery)
        totalBattery += value;
    for (size_t i = 0; i < ranked.size() && i < 12; ++i) {
        const QString& name = ranked[i].first;
        UsageDay::Item item;
        item.n = name;
        // Joules become watt-hours by dividing by 3600: 7200 J gives 2.00 Wh.
        item.wh = Rounding::hundredth(ranked[i].second / 3600);
        const auto b = battery.find(name);
        // A name never booked on battery gets 0 battery watt-hours instead of being left out.
        item.bwh = b == battery.end() ? 0.0 : Rounding::hundredth(b->second / 3600);
        const auto c = cpu.find(name);
        // CPU-seconds become whole minutes: 170 seconds is 2.83 minutes, shown as 3.
        item.cpuMin = c == cpu.end() ? 0 : Rounding::nearest(c->second / 60);
        if (const auto icon = icons_.find(name); icon != icons_.end()) item.icon = icon->second;
        day.items.push_back(std::move(item));
    }
    // With no hours, the window starts now, so covered is 0 and hours is raised to 1 below.
    const qint64 from = hours_.empty() ? now.toSecsSinceEpoch() : hours_.front().start;
    // Counts hours from the oldest bucket's start to now: with the oldest at 7200 and now at
    // 14400.5 seconds, this is 7200.5 / 3600, about 2.0001.
    const double covered = double(now.toMSecsSinceEpoch() - from * 1000) / 1000.0 / hourSeconds;
    // Rounded up and at least 1, so the 2.0001 above counts as 3 hours, since part of a third hour
    // has passed.
    day.hours = std::max<qint64>(1, qint64(std::ceil(covered)));
    day.totalWh = Rounding::hundredth(total / 3600);
    day.batteryWh = Rounding::hundredth(totalBattery / 3600);
    return day;
}
