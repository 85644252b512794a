/*
 * Reads processor die temperatures and fan speeds from the hwmon device folders under root_,
 * visited in hwmon number order. Each device's name attribute decides its Kind, and dieReadings
 * keeps only that kind's readings that stand for dies. Fans are found by scanning every device for
 * fan inputs and are cached in fans_. An FNum query rescans that list, and later per-fan queries
 * index into it while holding mutex_.
 */
#include "platform/linux/LinuxSensors.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/linux/SysfsAttribute.h"

namespace platform {
namespace {

using sysfs::attribute;
using sysfs::number;

// The entries of `folder` whose names match `pattern` (its first group a number), ordered by
// that number, so that hwmon10 follows hwmon9 and temp10 follows temp9.
std::vector<std::pair<int, QString>>
numbered(const QString& folder, const QRegularExpression& pattern, QDir::Filters filters) {
    std::vector<std::pair<int, QString>> out;
    for (const QString& name : QDir(folder).entryList(filters | QDir::NoDotAndDotDot)) {
        const auto m = pattern.match(name);
        if (!m.hasMatch()) continue;
        bool ok = false;
        // An entry whose number does not parse as an int is skipped rather than placed at 0.
        const int n = m.captured(1).toInt(&ok);
        if (ok) out.emplace_back(n, name);
    }
    // Pairs sort by number and then by name. For example hwmon2, hwmon10 and hwmon9 come out as 2,
    // 9, 10, where sorting the names would put hwmon10 first.
    std::sort(out.begin(), out.end());
    return out;
}

// The hwmonN folders under root, in number order.
std::vector<std::pair<int, QString>> devices(const QString& root) {
    static const QRegularExpression pattern(QStringLiteral("^hwmon(\\d+)$"));
    return numbered(root, pattern, QDir::Dirs);
}

// One temperature input: its label, and its value in millidegrees, which is absent when the input
// file gives no number.
struct Reading {
    QString label; // empty when the device names none
    std::optional<qint64> milli;
};

// Every tempN_input file of a device, in N order, each paired with the tempN_label beside it when
// there is one.
std::vector<Reading> temperatures(const QString& device) {
    static const QRegularExpression pattern(QStringLiteral("^temp(\\d+)_input$"));
    std::vector<Reading> out;
    for (const auto& [n, file] : numbered(device, pattern, QDir::Files)) {
        const QString base = device + QStringLiteral("/temp") + QString::number(n);
        const auto label = attribute(base + QStringLiteral("_label"));
        out.push_back({label ? QString::fromUtf8(*label) : QString(), number(device + '/' + file)});
    }
    return out;
}

enum class Kind { amd, intel, board, other };

// Maps a device's name attribute to the driver families that dieReadings knows. The board pattern
// matches names such as cpu_thermal or cpu0-thermal.
Kind kindOf(const QByteArray& name) {
    static const QRegularExpression board(QStringLiteral("^cpu\\d*[-_]thermal$"));
    if (name == "k10temp" || name == "zenpower") return Kind::amd;
    if (name == "coretemp") return Kind::intel;
    if (board.match(QString::fromLatin1(name)).hasMatch()) return Kind::board;
    return Kind::other;
}

// The readings of one device that stand for processor dies.
std::vector<Reading> dieReadings(Kind kind, const std::vector<Reading>& all) {
    std::vector<Reading> out;
    switch (kind) {
    case Kind::amd: {
        std::vector<Reading> control;
        for (const Reading& r : all) {
            // Tdie and Tccd readings are the dies themselves. Tctl and unlabelled readings are set
            // aside as a fallback.
            if (r.label == QLatin1String("Tdie") || r.label.startsWith(QLatin1String("Tccd")))
                out.push_back(r);
            // Early k10temp drivers give one unlabelled reading, the control temperature.
            else if (r.label == QLatin1String("Tctl") || r.label.isEmpty())
                control.push_back(r);
        }
        // The control readings stand in only when the device gives no Tdie or Tccd. For example, a
        // device with Tctl and Tccd1 yields just Tccd1.
        if (out.empty()) out = control;
        break;
    }
    case Kind::intel:
        for (const Reading& r : all)
            if (r.label.startsWith(QLatin1String("Core "))) out.push_back(r);
        break;
    case Kind::board:
        // A board thermal device has no per-die labels, so all its readings are taken.
        out = all;
        break;
    case Kind::other:
        break;
    }
    return out;
}

// "F<i>Ac", "F<i>Mn", "F<i>Mx": the fan index and the attribute suffix.
std::optional<std::pair<int, QString>> fanKey(const QString& key) {
    // Fan indexes have one to three digits. A key such as F12Ac gives (12, "_input"), and F1000Ac
    // matches nothing.
    static const QRegularExpression pattern(QStringLiteral("^F(\\d{1,3})(Ac|Mn|Mx)$"));
    const auto m = pattern.match(key);
    if (!m.hasMatch()) return std::nullopt;
    const QString which = m.captured(2);
    const QString suffix = which == QLatin1String("Ac")   ? QStringLiteral("_input")
                           : which == QLatin1String("Mn") ? QStringLiteral("_min")
                                                          : QStringLiteral("_max");
    // captured(1) is all digits with at most three of them, so toInt cannot fail here.
    return std::make_pair(m.captured(1).toInt(), suffix);
}

} // namespace

LinuxSensors::LinuxSensors(QString root) : root_(std::move(root)) {}

std::vector<double> LinuxSensors::cpuDieTemperatures() {
    std::vector<double> out;
    for (const auto& [n, name] : devices(root_)) {
        const QString device = root_ + '/' + name;
        const auto deviceName = attribute(device + QStringLiteral("/name"));
        // Devices with no readable name are skipped, as are devices of the other kind below.
        if (!deviceName) continue;
        const Kind kind = kindOf(*deviceName);
        if (kind == Kind::other) continue;
        // Readings with no value are dropped, and the rest are converted from millidegrees. For
        // example, 45500 becomes 45.5.
        for (const Reading& r : dieReadings(kind, temperatures(device)))
            if (r.milli) out.push_back(double(*r.milli) / 1000.0);
    }
    return out;
}

// Returns nothing only when root_ is not a folder. A folder with no fans gives an empty list,
// which FNum reports as 0.
std::optional<std::vector<LinuxSensors::Fan>> LinuxSensors::scanFans() const {
    if (!QFileInfo(root_).isDir()) return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^fan(\\d+)_input$"));
    std::vector<Fan> fans;
    for (const auto& [n, name] : devices(root_)) {
        const QString device = root_ + '/' + name;
        // Each fan is recorded by device folder and input number, so entry i of the result is the
        // i-th fan in device order and then fan order.
        for (const auto& [number, file] : numbered(device, pattern, QDir::Files))
            fans.push_back({device, number});
    }
    return fans;
}

// FNum rescans and reports the count. Any other key must parse with fanKey and is looked up by
// index in fans_, which is scanned on demand if no count has been taken yet.
std::optional<double> LinuxSensors::fanValue(const QString& key) {
    std::lock_guard lock(mutex_);
    if (key == QLatin1String("FNum")) {
        // Each count starts a reading of the fans, so it looks at the folder afresh.
        auto fans = scanFans();
        // A failed scan empties fans_ and marks it unscanned, so the next per-fan query tries the
        // folder again.
        fansScanned_ = fans.has_value();
        fans_ = fans.value_or(std::vector<Fan>());
        if (!fans) return std::nullopt;
        return double(fans_.size());
    }
    const auto parsed = fanKey(key);
    if (!parsed) return std::nullopt;
    if (!fansScanned_) {
        auto fans = scanFans();
        if (!fans) return std::nullopt;
        fans_ = std::move(*fans);
        fansScanned_ = true;
    }
    const auto [index, suffix] = *parsed;
    // The index is zero-based into fans_, so F0Ac is the first fan found. An index at or past the
    // count gives nothing.
    if (index < 0 || size_t(index) >= fans_.size()) return std::nullopt;
    const Fan& fan = fans_[size_t(index)];
    // The file name is rebuilt from the stored number. For example, fan 2 of hwmon1 with suffix
    // _min reads <root>/hwmon1/fan2_min.
    auto value = number(fan.device + QStringLiteral("/fan") + QString::number(fan.number) + suffix);
    if (!value) return std::nullopt;
    return double(*value);
}

} // namespace platform
