#include "platform/linux/LinuxHostStatistics.h"

#include <cmath>
#include <QFile>
#include <QList>
#include <sys/statvfs.h>

namespace platform {
namespace {

constexpr double kPressureThreshold = 10.0; // percent of the last 10 seconds

std::optional<uint64_t> number(const QByteArray& token) {
    bool ok = false;
    const qulonglong value = token.toULongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The value of one "Key:   value kB" line of meminfo, in bytes.
std::optional<uint64_t> meminfoBytes(const QByteArray& text, const QByteArray& key) {
    const QByteArray prefix = key + ':';
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(prefix)) continue;
        const QList<QByteArray> tokens = line.mid(prefix.size()).simplified().split(' ');
        auto value = number(tokens.value(0));
        if (!value) return std::nullopt;
        // Every figure of the file is in kibibytes; a line without the unit is in bytes.
        if (tokens.value(1) == "kB") {
            if (*value > UINT64_MAX / 1024) return std::nullopt;
            return *value * 1024;
        }
        return value;
    }
    return std::nullopt;
}

} // namespace

LinuxHostStatistics::LinuxHostStatistics(QString procRoot, QString volume)
    : procRoot_(std::move(procRoot)), volume_(std::move(volume)) {}

std::optional<QByteArray> LinuxHostStatistics::read(const char* name) const {
    // procfs files report no size, so they are read to their end.
    QFile f(procRoot_ + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray text = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return text;
}

std::optional<CpuTicks> LinuxHostStatistics::parseStat(const QByteArray& text) {
    const QByteArray first = text.left(text.indexOf('\n'));
    const QList<QByteArray> tokens = first.simplified().split(' ');
    // "cpu" then user nice system idle, and on any kernel of the last twenty years iowait irq
    // softirq steal; older lines simply stop earlier.
    if (tokens.size() < 5 || tokens[0] != "cpu") return std::nullopt;
    uint64_t v[8] = {};
    for (int i = 0; i < 8 && i + 1 < tokens.size(); ++i) {
        auto n = number(tokens[i + 1]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    const uint64_t user = v[0], nice = v[1], system = v[2], idle = v[3], iowait = v[4], irq = v[5],
                   softirq = v[6], steal = v[7];
    // The counters are kept 32 bits wide: readers take their differences modulo 2^32, which
    // stays right for the cut-off sums as long as less than 2^32 ticks pass between readings.
    CpuTicks t;
    t.user = uint32_t(user);
    t.system = uint32_t(system + irq + softirq + steal);
    t.idle = uint32_t(idle + iowait);
    t.nice = uint32_t(nice);
    return t;
}

int32_t LinuxHostStatistics::parsePressure(const QByteArray& text) {
    std::optional<double> some, full;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> tokens = line.simplified().split(' ');
        if (tokens.size() < 2 || !tokens[1].startsWith("avg10=")) continue;
        bool ok = false;
        const double avg = tokens[1].mid(6).toDouble(&ok);
        if (!ok) continue;
        if (tokens[0] == "some")
            some = avg;
        else if (tokens[0] == "full")
            full = avg;
    }
    if (full && *full >= kPressureThreshold) return MemoryPressureLevel::critical;
    if (some && *some >= kPressureThreshold) return MemoryPressureLevel::warning;
    return MemoryPressureLevel::normal;
}

std::optional<CpuTicks> LinuxHostStatistics::cpuLoad() {
    auto text = read("stat");
    if (!text) return std::nullopt;
    return parseStat(*text);
}

std::optional<VolumeCapacity> LinuxHostStatistics::startupVolume() {
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(volume_).constData(), &s) != 0) return std::nullopt;
    const uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
    VolumeCapacity c;
    // What an ordinary program can still write: the blocks held back for root are not free
    // for the person's work.
    c.availableForImportantUsage = int64_t(uint64_t(s.f_bavail) * unit);
    c.total = int64_t(uint64_t(s.f_blocks) * unit);
    return c;
}

std::optional<SwapUsage> LinuxHostStatistics::swapUsage() {
    auto text = read("meminfo");
    if (!text) return std::nullopt;
    auto total = meminfoBytes(*text, "SwapTotal");
    auto free = meminfoBytes(*text, "SwapFree");
    if (!total || !free) return std::nullopt;
    SwapUsage u;
    u.total = *total;
    u.available = *free;
    u.used = *total > *free ? *total - *free : 0;
    return u;
}

std::optional<uint64_t> LinuxHostStatistics::usedMemory() {
    auto text = read("meminfo");
    if (!text) return std::nullopt;
    auto total = meminfoBytes(*text, "MemTotal");
    auto available = meminfoBytes(*text, "MemAvailable");
    if (!total || !available) return std::nullopt;
    return *total > *available ? *total - *available : 0;
}

int32_t LinuxHostStatistics::memoryPressureLevel() {
    auto text = read("pressure/memory");
    if (!text) return MemoryPressureLevel::normal;
    return parsePressure(*text);
}

std::optional<uint64_t> LinuxHostStatistics::physicalMemory() {
    auto text = read("meminfo");
    if (!text) return std::nullopt;
    return meminfoBytes(*text, "MemTotal");
}

std::optional<double> LinuxHostStatistics::uptime() {
    auto text = read("uptime");
    if (!text) return std::nullopt;
    bool ok = false;
    const double seconds = text->simplified().split(' ').value(0).toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

} // namespace platform
