/*
 * Memory pressure, memory in use and the heaviest memory users are read on the thread pool and
 * published on the main thread. tick() takes the app names on the main thread and passes them to
 * read(), whose result goes to publish(). publish() compares its number from started_ against
 * published_ to drop stale results. readTopProcesses groups one sampler pass by display name and
 * folder, sums footprints and keeps the heaviest member's pid.
 */
#include "machine/MemoryMonitor.h"

#include "machine/History.h"
#include "machine/MonitorPattern.h"
#include "platform/HostStatistics.h"
#include "platform/ProcessTable.h"
#include "platform/Runtime.h"
#include "process/ProcessNames.h"
#include "process/ProcInfo.h"

#include <algorithm>
#include <cmath>
#include <QStringTokenizer>
#include <utility>

namespace {

// Bytes per gigabyte, 2^30.
constexpr double kGB = 1024.0 * 1024.0 * 1024.0;
// One pass reads at most this many processes.
constexpr size_t kMaxProcesses = 4096;

} // namespace

// Only 1, 2 and 4 map to a level; any other number, such as 0 or 3, gives absent.
std::optional<MemoryMonitor::Pressure> MemoryMonitor::pressureFromRaw(int32_t raw) {
    switch (raw) {
    case 1:
        return Pressure::normal;
    case 2:
        return Pressure::warning;
    case 4:
        return Pressure::critical;
    default:
        return std::nullopt;
    }
}

// A missing physical-memory figure leaves the total at 0.
MemoryMonitor::MemoryMonitor(QObject* parent)
    : QObject(parent),
      totalGB_(double(platform::HostStatistics::current().physicalMemory().value_or(0)) / kGB) {}

void MemoryMonitor::start() {
    if (Runtime::inert.load() || timer_) return;
    // The timer calls tick() directly, since tick() itself hands the reading to the thread pool.
    timer_ = MonitorPattern::startTimer(this, [this] { tick(); });
    tick();
}

void MemoryMonitor::tick() {
    const uint64_t sequence = ++started_;
    MonitorPattern::readOffMainThread(
        this, [appNames = ProcInfo::appNames()] { return read(appNames); },
        [sequence](MemoryMonitor* self, Reading reading) {
            self->publish(sequence, std::move(reading));
        });
}

void MemoryMonitor::setUsedGB(double value) {
    if (usedGB_ == value) return;
    usedGB_ = value;
    emit usedGBChanged();
}

void MemoryMonitor::setUsedHistory(std::vector<double> history) {
    if (usedHistory_ == history) return;
    usedHistory_ = std::move(history);
    emit usedHistoryChanged();
}

void MemoryMonitor::publish(uint64_t sequence, Reading reading) {
    // Readings are not serialised: one that was held up must not overwrite a newer one.
    if (sequence <= published_) return;
    published_ = sequence;
    // Pressure is always taken from the reading, even when a figure is absent.
    if (pressure_ != reading.pressure) {
        pressure_ = reading.pressure;
        emit pressureChanged();
    }
    if (reading.usedGB && usedGB_ != *reading.usedGB) {
        usedGB_ = *reading.usedGB;
        emit usedGBChanged();
    }
    // The list is replaced and its signal emitted on every publish, even when nothing changed.
    topProcesses_ = std::move(reading.topProcesses);
    emit topProcessesChanged();
    // A failed memory reading is no reading: 0 GB would show up as a value on every screen.
    if (reading.usedGB) {
        // History entries are rounded to one decimal: 7.46 GB becomes 74.6, rounds to 75, and is
        // stored as 7.5.
        appendToHistory(usedHistory_, std::round(usedGB_ * 10.0) / 10.0);
        emit usedHistoryChanged();
    }
}

MemoryMonitor::Reading MemoryMonitor::read(const std::map<int32_t, QString>& appNames) {
    Reading r;
    r.pressure = readPressure();
    r.usedGB = readUsedGB();
    r.topProcesses = readTopProcesses(topLimit, appNames);
    return r;
}

MemoryMonitor::Pressure MemoryMonitor::readPressure() {
    // Any level other than critical or warning counts as normal.
    switch (platform::HostStatistics::current().memoryPressureLevel()) {
    case platform::MemoryPressureLevel::critical:
        return Pressure::critical;
    case platform::MemoryPressureLevel::warning:
        return Pressure::warning;
    default:
        return Pressure::normal;
    }
}

std::optional<double> MemoryMonitor::readUsedGB() {
    const auto bytes = platform::HostStatistics::current().usedMemory();
    if (!bytes) return std::nullopt;
    return double(*bytes) / kGB;
}

std::vector<MemoryMonitor::TopProcess>
MemoryMonitor::readTopProcesses(size_t limit, const std::map<int32_t, QString>& appNames) {
    // The sampler's pass of this tick, unless it is older than a tick.
    const auto pass = platform::ProcessTable::current().pass();
    // Without a current pass the list is empty.
    if (!pass) return {};
    const size_t count = std::min(pass->processes.size(), kMaxProcesses);

    struct Group {
        // Name and folder point into the map's keys; std::map nodes do not move on insertion, so
        // the pointers hold while index lives.
        const QString* name;
        const std::optional<QString>* folder;
        uint64_t bytes = 0;
        int32_t leader = 0;
        uint64_t leaderBytes = 0;
    };
    using Key = std::pair<QString, std::optional<QString>>;
    // The map finds a group by key, while the vector keeps groups in the order first met, which
    // the stable sort relies on.
    std::map<Key, size_t> index;
    std::vector<Group> groups;

    for (size_t i = 0; i < count; ++i) {
        const platform::ProcessReading& p = pass->processes[i];
        // The kernel and the init process are not memory users anyone can act on.
        if (p.pid < 2) continue;
        const uint64_t footprint = p.usage.footprint;
        if (footprint == 0) continue;
        std::optional<QString> name;
        // A running app's name is preferred unless it is junk; otherwise the process is named from
        // its reading, and a process with no name is skipped.
        if (auto app = appNames.find(p.pid);
            app != appNames.end() && !ProcessNames::isJunk(app->second)) {
            name = app->second;
        } else {
            name = ProcessNames::nameOf(p);
        }
        if (!name) continue;
        auto folder = ProcessNames::splitFolder(p.path.value_or(QString()), p.cwd);

        // A new key gets the next vector position; an existing key returns its old position and
        // added is false.
        auto [it, added] =
            index.try_emplace(Key{std::move(*name), std::move(folder)}, groups.size());
        if (added) groups.push_back(Group{&it->first.first, &it->first.second});
        Group& g = groups[it->second];
        g.bytes += footprint;
        // On equal footprints the process met first stays the leader.
        if (added || g.leaderBytes < footprint) {
            g.leader = p.pid;
            g.leaderBytes = footprint;
        }
    }

    // Heaviest first; groups of equal weight keep the order they were met in.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.bytes > b.bytes; });
    // Truncation follows the sort, so the `limit` heaviest groups remain.
    if (groups.size() > limit) groups.resize(limit);
    std::vector<TopProcess> out;
    out.reserve(groups.size());
    for (const Group& g : groups)
        out.push_back(TopProcess{*g.name, *g.folder, double(g.bytes) / kGB, g.leader});
    return out;
}
