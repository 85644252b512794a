/*
 * Gives the snapshot and its nested records their JSON codecs, turns the whole snapshot into JSON
 * text and back, and derives views from its fields. These views are the vital readings through
 * Readings, staleness by ts, an icon lookup, a swap hint and a CPU average over the sampled
 * history.
 */
#include "record/MachineStatus.h"

#include "record/WireCodec.h"

#include <algorithm>

TOLVENOR_WIRE_CODEC(MachineStatus::RAM::Proc)
TOLVENOR_WIRE_CODEC(MachineStatus::RAM)
TOLVENOR_WIRE_CODEC(MachineStatus::Battery)
TOLVENOR_WIRE_CODEC(MachineStatus)

std::optional<QByteArray> MachineStatus::encode(QJsonDocument::JsonFormat format,
                                                QString* error) const {
    const std::optional<QJsonObject> object = toJson(error);
    // toJson receives error directly, so a failure keeps its message and no other is added.
    if (!object) return std::nullopt;
    return QJsonDocument(*object).toJson(format);
}

std::optional<MachineStatus> MachineStatus::decode(const QByteArray& json, QString* error) {
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        if (error) *error = QStringLiteral("not JSON: ") + parse.errorString();
        return std::nullopt;
    }
    // A top level that is not an object, such as an array, reaches fromJson as an undefined value,
    // so the record's own rules reject it.
    return fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue(), error);
}

Reading MachineStatus::cpuReading() const {
    return Readings::cpu(cpuHistory);
}

Reading MachineStatus::heatReading() const {
    return Readings::heat(thermal, temp);
}

Reading MachineStatus::swapReading() const {
    return Readings::swap(memoryCritical, ram.pressure, ram.total, load, swapUsed);
}

bool MachineStatus::isSilent() const {
    return isSilent(QDateTime::currentDateTimeUtc());
}

bool MachineStatus::isSilent(const QDateTime& now) const {
    return Readings::isSilent(ts, now);
}

std::map<QString, QString> MachineStatus::usageIcons() const {
    std::map<QString, QString> icons;
    // Titles are written before app names and usage items come last, so a usage item with the same
    // name replaces an app's icon.
    if (apps)
        for (const AppInfo& app : *apps) {
            if (!app.icon) continue;
            icons[app.title] = *app.icon;
            if (app.appName) icons[*app.appName] = *app.icon;
        }
    if (usage)
        for (const UsageDay::Item& item : usage->items)
            if (item.icon) icons[item.n] = *item.icon;
    return icons;
}

bool MachineStatus::memoryIncludesSwap() const {
    // The sum is reached only below 1 GiB of swap; for example, top users of 7.2, 5.0 and 4.1 GiB
    // make 16.3, which is over a total of 16, so the result is true.
    if (swapUsed && *swapUsed >= 1.0) return true;
    double claimed = 0;
    for (const RAM::Proc& proc : ram.top)
        claimed += proc.gb;
    return claimed > ram.total;
}

std::vector<CPUUse> MachineStatus::cpuOverHistory() const {
    // An absent cpuTop and an empty one both give nothing, which also keeps the division below
    // from dividing by zero.
    if (!cpuTop || cpuTop->empty()) return {};
    std::vector<CPUUse> out;
    std::map<QString, size_t> index;
    for (const TopSample& sample : *cpuTop)
        for (size_t j = 0; j < sample.n.size(); ++j) {
            // A name with no CPU value in c adds 0.
            const double cpu = j < sample.c.size() ? double(sample.c[j]) : 0.0;
            // try_emplace records each name's first position, and later samples add into that row.
            auto [it, added] = index.try_emplace(sample.n[j], out.size());
            if (added) out.push_back(CPUUse{sample.n[j], 0, std::nullopt});
            out[it->second].cpu += cpu;
        }
    // Dividing by all the samples makes a missing name count as 0: 40% in one of two samples
    // averages to 20%.
    const double samples = double(cpuTop->size());
    for (CPUUse& use : out)
        use.cpu /= samples;
    std::stable_sort(out.begin(), out.end(),
                     [](const CPUUse& a, const CPUUse& b) { return a.cpu > b.cpu; });
    return out;
}
