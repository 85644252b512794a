/*
 * Finds simulator and emulator processes in one process sample and turns each into a background
 * service carrying its process family's summed memory and CPU. gather() picks processes by
 * executable name, fetches all their command lines in one Shell::commands call, and takes
 * identifiers from them through the cached named(). For simulators it also reads a process-wide
 * map of booted devices, which refreshBooted() renews from the simulator tool at most every 30 s.
 * The map sits in State behind a mutex and is replaced whole, so the tool runs outside the lock
 * and a caller keeps the snapshot it was handed. The testing hooks swap the clock and restore the
 * initial cache.
 */
#include "workspace/VirtualDevices.h"

#include "platform/DistantPast.h"
#include "platform/PlatformFacts.h"
#include "platform/WholeLineAnswers.h"
#include "process/ProcInfo.h"
#include "process/ProcTree.h"
#include "process/Shell.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <QJsonArray>

namespace VirtualDevices {
namespace {

constexpr qint64 kRefreshIntervalMs = 30'000;
// 2^30, so a footprint of 536870912 becomes 0.5.
constexpr double kBytesPerGiB = 1073741824.0;

// The names the simulator tool gave, replaced whole at each successful refresh so that a
// reader never sees a half-built map.
struct State {
    // Guards `clock`, the `booted` pointer and `bootedCheckedAt`; the map behind `booted` is
    // const, so holders read it without the lock.
    std::mutex lock;
    std::function<QDateTime()> clock;
    std::shared_ptr<const std::map<QString, Device>> booted =
        std::make_shared<const std::map<QString, Device>>();
    QDateTime bootedCheckedAt = distantPast();
};

State& state() {
    // Allocated once and never freed, so the state stays usable even during static destruction at
    // exit.
    static State* s = new State;
    return *s;
}

QString lastPathComponent(const QString& path) {
    // "/usr/bin/qemu-system-x86_64" gives "qemu-system-x86_64"; a path without a slash is returned
    // whole.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// A simulator's identifier: the folder after "/Devices/" in its command line.
std::optional<QString> simulatorId(const QString& command) {
    const qsizetype at = command.indexOf(QLatin1StringView("/Devices/"));
    if (at < 0) return std::nullopt;
    // 9 is the length of "/Devices/"; ".../Devices/ABC/data" gives "ABC", and with no later slash
    // the rest of the line is taken.
    const qsizetype start = at + 9;
    const qsizetype end = command.indexOf(u'/', start);
    return command.mid(start, end < 0 ? -1 : end - start);
}

// An emulator's virtual device: the word after "-avd", its underscores as spaces.
std::optional<QString> emulatorName(const QString& command) {
    // Words are split on single spaces, so "-avd Pixel_7_API_34" yields "Pixel 7 API 34"; a
    // trailing "-avd" with no word after it gives nothing.
    const QStringList words = command.split(u' ', Qt::SkipEmptyParts);
    const qsizetype avd = words.indexOf(QStringLiteral("-avd"));
    if (avd < 0 || avd + 1 >= words.size()) return std::nullopt;
    return QString(words[avd + 1]).replace(u'_', u' ');
}

// `of` the command line of `pid`, as `Shell::commands` gave it; a line the process table cut is
// read whole (a simulator or emulator pid is never the other).
std::optional<QString> named(int32_t pid, const QString& command,
                             std::optional<QString> (*of)(const QString&)) {
    // One shared lookup for both parsers, built with 256 * 1024 and a sizer that counts each
    // answer's characters at sizeof(QChar) bytes; an absent answer counts as zero.
    static auto* answers = new platform::WholeLineAnswers<std::optional<QString>>(
        256 * 1024, [](const std::optional<QString>& name) {
            return size_t(name.value_or(QString()).size()) * sizeof(QChar);
        });
    return answers->of(pid, command, of);
}

// Refreshes the names at most every 30 seconds; a tool that cannot run or answers something
// unexpected leaves the names it gave before. Returns the names to use.
std::shared_ptr<const std::map<QString, Device>> refreshBooted() {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        const QDateTime now = s.clock ? s.clock() : QDateTime::currentDateTimeUtc();
        // Checked at 10:00:00, a call at 10:00:30 gets the cached map (30000 ms is not over the
        // limit) and one at 10:00:30.001 refreshes.
        if (s.bootedCheckedAt.msecsTo(now) <= kRefreshIntervalMs) return s.booted;
        // Claimed before the tool runs, so a failing tool is tried again only after 30 s.
        s.bootedCheckedAt = now;
    }
    const QString tool = PlatformFacts::simulatorTool();
    std::optional<std::map<QString, Device>> fresh;
    // With no tool path, or no JSON answer, `fresh` stays empty and the earlier names are kept.
    if (!tool.isEmpty()) {
        if (auto answer = Shell::json(tool, {QStringLiteral("simctl"), QStringLiteral("list"),
                                             QStringLiteral("devices"), QStringLiteral("booted"),
                                             QStringLiteral("-j")}))
            fresh = parseDevices(*answer);
    }
    std::lock_guard guard(s.lock);
    // Only a parsed answer replaces the map; a fresh shared_ptr is installed, so maps already
    // handed out stay unchanged.
    if (fresh) s.booted = std::make_shared<const std::map<QString, Device>>(std::move(*fresh));
    return s.booted;
}

struct Family {
    int count = 0;
    double gb = 0;
    double cpu = 0;
};

Family familyOf(const ProcTree& tree, int32_t pid) {
    Family f;
    // Counts one process per record that tree.family returns and sums their memory and CPU.
    for (const ProcRecord& r : tree.family(pid, {})) {
        ++f.count;
        f.gb += double(r.footprint) / kBytesPerGiB;
        f.cpu += r.cpu;
    }
    return f;
}

QString processes(int count) {
    return QString::number(count) + QStringLiteral(" processes");
}

BackgroundService device(const ProcRecord& r, const ProcTree& tree) {
    const Family f = familyOf(tree, r.pid);
    BackgroundService s;
    s.pid = r.pid;
    s.gb = f.gb;
    s.cpu = f.cpu;
    s.startedAt = ProcInfo::startTime(r.pid);
    // Starts as "N processes"; gather() then puts the OS version or the emulator label in front.
    s.detail = processes(f.count);
    return s;
}

} // namespace

QString systemVersion(const QString& runtime) {
    // "iOS-17" splits into "iOS" and "17" and gives "iOS 17"; a last piece with no dash, such as
    // "watchOS", is returned as it stands.
    const QString last = runtime.section(u'.', -1);
    const QStringList pieces = last.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() < 2) return last;
    return pieces.first() + u' ' + pieces.mid(1).join(u'.');
}

std::optional<std::map<QString, Device>> parseDevices(const QJsonObject& answer) {
    const QJsonValue devices = answer.value(QLatin1StringView("devices"));
    // Any structural mismatch (no "devices" object, a runtime that is not an array, an entry that
    // is not an object) rejects the whole answer, so the refresh keeps the old names.
    if (!devices.isObject()) return std::nullopt;
    const QJsonObject runtimes = devices.toObject();
    std::map<QString, Device> out;
    for (auto it = runtimes.begin(); it != runtimes.end(); ++it) {
        if (!it.value().isArray()) return std::nullopt;
        const QString os = systemVersion(it.key());
        for (const QJsonValue& entry : it.value().toArray()) {
            if (!entry.isObject()) return std::nullopt;
            const QJsonValue udid = entry.toObject().value(QLatin1StringView("udid"));
            const QJsonValue name = entry.toObject().value(QLatin1StringView("name"));
            // Entries lacking a string udid or name are only skipped; a udid listed under two
            // runtimes keeps the last one visited.
            if (!udid.isString() || !name.isString()) continue;
            out[udid.toString()] = Device{name.toString(), os};
        }
    }
    return out;
}

std::vector<BackgroundService> gather(const std::map<int32_t, ProcRecord>& records) {
    std::vector<const ProcRecord*> simulators, emulators;
    for (const auto& [pid, r] : records) {
        const QString file = lastPathComponent(r.path);
        if (file == u"launchd_sim")
            simulators.push_back(&r);
        else if (file.startsWith(QLatin1StringView("qemu-system")))
            emulators.push_back(&r);
    }
    // Returns before building the process tree or running any command when no device process
    // exists.
    if (simulators.empty() && emulators.empty()) return {};

    const ProcTree tree(records);
    std::vector<int32_t> pids;
    for (const ProcRecord* r : simulators)
        pids.push_back(r->pid);
    for (const ProcRecord* r : emulators)
        pids.push_back(r->pid);
    // One call fetches the command lines of every simulator and emulator together.
    const std::map<int32_t, QString> commands = Shell::commands(pids);
    auto commandOf = [&](int32_t pid) -> std::optional<QString> {
        auto it = commands.find(pid);
        if (it == commands.end()) return std::nullopt;
        return it->second;
    };

    std::vector<BackgroundService> out;
    if (!simulators.empty()) {
        const auto booted = refreshBooted();
        for (const ProcRecord* r : simulators) {
            const std::optional<QString> command = commandOf(r->pid);
            // A simulator without a command line or a "/Devices/" identifier is dropped, while an
            // emulator is listed whatever happens, under a generic name.
            if (!command) continue;
            const std::optional<QString> id = named(r->pid, *command, simulatorId);
            if (!id) continue;
            const QString& udid = *id;
            BackgroundService s = device(*r, tree);
            s.kind = QStringLiteral("Simulator");
            s.device = udid;
            // A udid missing from the booted map, for example before the first successful refresh,
            // gets the generic name and only the process count as detail.
            if (auto known = booted->find(udid); known != booted->end()) {
                s.name = known->second.name;
                s.detail = known->second.os + QStringLiteral(" · ") + *s.detail;
            } else {
                s.name = QStringLiteral("iOS Simulator");
            }
            out.push_back(std::move(s));
        }
    }
    for (const ProcRecord* r : emulators) {
        const std::optional<QString> command = commandOf(r->pid);
        const std::optional<QString> avd =
            command ? named(r->pid, *command, emulatorName) : std::nullopt;
        BackgroundService s = device(*r, tree);
        s.kind = QStringLiteral("Android");
        s.name = avd.value_or(QStringLiteral("Android emulator"));
        s.detail = QStringLiteral("Android emulator · ") + *s.detail;
        out.push_back(std::move(s));
    }
    // Compares UTF-16 values case-sensitively; equal names keep simulators before emulators and,
    // within each, the records' pid order.
    std::stable_sort(out.begin(), out.end(),
                     [](const BackgroundService& a, const BackgroundService& b) {
                         return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                     });
    return out;
}

void setClockForTesting(std::function<QDateTime()> clock) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.clock = std::move(clock);
}

void resetForTesting() {
    State& s = state();
    std::lock_guard guard(s.lock);
    // Puts back an empty map and the initial check time, so the next gather() refreshes again.
    s.booted = std::make_shared<const std::map<QString, Device>>();
    s.bootedCheckedAt = distantPast();
}

} // namespace VirtualDevices
