/*
 * Builds one MachineStatus snapshot from the monitors gathered in StatusSources, at a single UTC
 * moment fixed when the builder is made, so every minute count and timestamp agrees. statusPayload
 * is the entry point. It removes this app's own process from the workload and memory lists, turns
 * the readings into LoadWord's load word and why lines, builds memory rows and app rows, and picks
 * one cause. Per-process facts come from the process monitor's last pass and are not read again.
 * Memory culprits are grouped by the row names that memoryRow produces, so naming there decides
 * grouping. As a last step, every text except icon passes through ShownText::clean.
 */
#include "status/StatusBuilder.h"

#include "awake/AgentWatcher.h"
#include "awake/AwakeEngine.h"
#include "awake/BatteryMonitor.h"
#include "awake/ThermalMonitor.h"
#include "cloud/CloudSync.h"
#include "machine/AppIcons.h"
#include "machine/AppParts.h"
#include "machine/BrowserTabsReader.h"
#include "machine/HardwareInfo.h"
#include "machine/LoadMonitor.h"
#include "machine/LockMonitor.h"
#include "machine/NetworkInfo.h"
#include "machine/SensorMonitor.h"
#include "machine/UsageHistory.h"
#include "platform/Bundle.h"
#include "platform/HostName.h"
#include "platform/HostStatistics.h"
#include "platform/MachineIdentity.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/ShownText.h"
#include "process/ProcessMonitor.h"
#include "process/ProcInfo.h"
#include "process/Tools.h"
#include "record/Rounding.h"
#include "workspace/AgentScanner.h"
#include "workspace/Checkout.h"
#include "workspace/WorkspaceSection.h"

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Only the first six memory entries become rows in the snapshot, but memoryCulprit looks at the
// whole filtered list.
constexpr size_t kMemoryRows = 6;
// Caps the app rows at eight; only workloads of kind app count toward the cap.
constexpr size_t kAppRows = 8;
// A tool named Node never replaces a row name or app title, and in a CPU cause its package names
// it instead.
const QString kNode = QStringLiteral("Node");

// A reading that is not a number is no reading: the snapshot leaves it out rather than fail
// to encode as a whole.
std::optional<double> readingOf(std::optional<double> value) {
    // NaN or infinity becomes no reading; a missing value stays missing.
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Drops non-finite samples and keeps the order, so {1, NaN, 3} becomes {1, 3} and the history gets
// shorter.
std::vector<double> finiteOnly(const std::vector<double>& values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values)
        if (std::isfinite(v)) out.push_back(v);
    return out;
}

bool contains(const std::vector<int32_t>& pids, int32_t pid) {
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// A pid that the last pass did not record counts as 0 % CPU.
double cpuOf(const std::map<int32_t, ProcRecord>& records, int32_t pid) {
    const auto it = records.find(pid);
    return it == records.end() ? 0.0 : it->second.cpu;
}

// What the sampler's last pass read of a process: its executable and working folder. The
// snapshot is built on the main thread and reads neither again; a process the pass did not
// hold (one younger than it) has neither until the next pass.
struct PassFacts {
    std::optional<QString> executable;
    std::optional<QString> cwd;
};

PassFacts factsOf(const std::map<int32_t, ProcRecord>& records, int32_t pid) {
    const auto it = records.find(pid);
    if (it == records.end()) return {};
    const ProcRecord& r = it->second;
    // An empty path is treated as no executable; the working folder is passed through as recorded.
    return {r.path.isEmpty() ? std::nullopt : std::optional<QString>(r.path), r.cwd};
}

QString withoutHashSuffix(QString title) {
    // Removes a trailing hyphen plus six or more lowercase hex characters that include at least
    // one digit. "login-a1b2c3d" becomes "login", while "feature-deadbeef" has no digit and stays
    // as it is.
    static const QRegularExpression suffix(QStringLiteral("-(?=[0-9a-f]*[0-9])[0-9a-f]{6,}$"));
    title.remove(suffix);
    return title;
}

} // namespace

StatusBuilder::StatusBuilder(const StatusSources& sources)
    : StatusBuilder(sources, QDateTime::currentDateTimeUtc()) {}

// now is stored in UTC, and every later figure in the build measures against this one moment.
StatusBuilder::StatusBuilder(const StatusSources& sources, const QDateTime& now)
    : sources_(sources), now_(now.toUTC()) {}

// ---- Small helpers ----

QString StatusBuilder::capitalised(const QString& text) {
    // Capitalises each whitespace-separated word and lowercases the rest: "xcode BETA" becomes
    // "Xcode Beta". appInfo compares against this form.
    QString out = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        out[i] = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

QString StatusBuilder::place(const QString& folder) {
    // A folder inside a checkout takes the checkout's label; otherwise the last path component
    // after cleanPath, so "/a/b/" gives "b".
    if (const std::optional<Checkout> checkout = Checkout::at(folder)) return checkout->label();
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

QString StatusBuilder::timestamp(const QDateTime& at) {
    // Always in UTC with a literal Z and whole seconds; any milliseconds are dropped.
    return at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString StatusBuilder::hostName() {
    // Falls back to "Mac" when the host reports no localised name.
    return platform::HostName::current().localizedName().value_or(QStringLiteral("Mac"));
}

qint64 StatusBuilder::bundleBuild() {
    const std::optional<QVariant> value = Bundle::value(QStringLiteral("CFBundleVersion"));
    // Only a string value counts; a number stored under the key any other way gives 0.
    if (!value || value->typeId() != QMetaType::QString) return 0;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = value->toString();
    // Only an optional sign followed by decimal digits passes. "1.2" or "12a" give 0, and a value
    // too large for qint64 fails toLongLong and also gives 0.
    if (!decimal.match(text).hasMatch()) return 0;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? number : 0;
}

QString StatusBuilder::appVersion() {
    const std::optional<QVariant> value =
        Bundle::value(QStringLiteral("CFBundleShortVersionString"));
    // "?" is used when the key is missing or is not a string.
    if (!value || value->typeId() != QMetaType::QString) return QStringLiteral("?");
    return value->toString();
}

std::optional<FanInfo> StatusBuilder::fanSummary(const std::vector<FanMonitor::Fan>& fans) {
    if (fans.empty()) return std::nullopt;
    double rpm = 0;
    double load = 0;
    for (const FanMonitor::Fan& fan : fans) {
        // Keeps the fastest finite rpm and, separately, the highest share of a fan's own maximum,
        // clamped to 0..1. Fans at 2000 of 4000 and 3000 of 5000 give rpm 3000 and load 0.6. A fan
        // with no maximum counts as 0, and non-finite shares are skipped.
        if (std::isfinite(fan.rpm)) rpm = std::max(rpm, fan.rpm);
        const double share = fan.max > 0 ? std::clamp(fan.rpm / fan.max, 0.0, 1.0) : 0.0;
        if (std::isfinite(share)) load = std::max(load, share);
    }
    return FanInfo{Rounding::truncated(rpm), Rounding::hundredth(load)};
}

// ---- The two filtered lists ----

std::vector<Workload> StatusBuilder::workloads() const {
    // A workload that contains this app's pid is dropped as a whole, not just that pid.
    const int32_t own = ProcInfo::ownPID();
    std::vector<Workload> out;
    for (const Workload& w : sources_.process.workloads())
        if (!contains(w.pids, own)) out.push_back(w);
    return out;
}

std::vector<MemoryMonitor::TopProcess> StatusBuilder::memoryList() const {
    const int32_t own = ProcInfo::ownPID();
    std::vector<MemoryMonitor::TopProcess> out;
    for (const MemoryMonitor::TopProcess& p : sources_.memory.topProcesses())
        if (p.pid != own) out.push_back(p);
    return out;
}

// ---- Load word and why lines ----

LoadWord::Readings StatusBuilder::readings() const {
    LoadWord::Readings r;
    r.thermal = int(sources_.thermal.state());
    r.pressure = int32_t(sources_.memory.pressure());
    r.ramGB = sources_.memory.totalGB();
    r.cpuPercent = sources_.load.cpuPercent();
    r.cpuHistory = sources_.load.cpuHistory();
    r.swapUsedGB = sources_.load.swapUsedGB();
    r.swapTotalGB = sources_.load.swapTotalGB();
    r.hasBattery = sources_.battery.hasBattery();
    r.onAC = sources_.battery.onAC();
    // With no uptime the reading is 0, so a heavy-swap why line always takes the "memory is tight"
    // wording.
    r.uptimeSeconds = platform::HostStatistics::current().uptime().value_or(0);
    return r;
}

std::map<QString, QString> StatusBuilder::whyLines(const std::vector<Workload>& workloads) const {
    // The clause runs memoryCulprit only if LoadWord needs a memory sentence. With no culprit it
    // returns an empty string, and the sentence ends without one.
    return LoadWord::whyLines(readings(), workloads, [this] {
        const std::optional<MemoryStrain::Culprit> culprit = memoryCulprit();
        if (!culprit) return QString();
        return LoadWord::culpritClause(culprit->phrase(), int(culprit->members.size()),
                                       culprit->gb);
    });
}

// ---- Rows ----

MachineStatus::RAM::Proc StatusBuilder::memoryRow(const MemoryMonitor::TopProcess& entry) const {
    MachineStatus::RAM::Proc row;
    row.name = entry.name;
    row.gb = Rounding::tenth(entry.gb);
    std::optional<AppIcons::Ref> ref;
    // With a folder, the process's identity in that folder names the row unless the tool is Node.
    // The process name moves to proc, and the icon is looked up under "name@folder".
    if (entry.folder) {
        const AppIcons::Identity identity = AppIcons::identity(entry.pid, *entry.folder);
        if (identity.tool != kNode) row.name = identity.tool;
        row.tool = identity.tool;
        row.pkg = identity.package;
        row.proc = entry.name;
        row.place = place(*entry.folder);
        ref = AppIcons::ref(entry.name + u'@' + *entry.folder, {entry.pid});
    } else {
        // Without a folder, the last pass's working folder is used, but only strictly under home
        // (home itself does not count), and only tools in the logo list rename the row.
        const std::optional<QString> cwd = factsOf(sources_.process.lastRecords(), entry.pid).cwd;
        if (cwd && cwd->startsWith(Paths::home() + u'/')) {
            const AppIcons::Identity identity = AppIcons::identity(entry.pid, *cwd);
            if (Tools::withLogo().count(identity.tool)) {
                row.name = identity.tool;
                row.tool = identity.tool;
                row.pkg = identity.package;
                row.proc = entry.name;
            }
        }
        const std::vector<Workload>& all = sources_.process.workloads();
        // An app workload with the same title supplies all of its pids for the icon lookup;
        // otherwise only this entry's pid is used.
        const auto app = std::find_if(all.begin(), all.end(), [&](const Workload& w) {
            return w.kind == Workload::Kind::app && w.title == entry.name;
        });
        ref = app != all.end() ? AppIcons::ref(app->title, app->pids)
                               : AppIcons::ref(entry.name, {entry.pid});
    }
    if (ref) {
        row.icon = ref->bundleID;
        if (ref->viaLauncher) row.cli = true;
        row.appName = ref->appName;
    }
    const PassFacts facts = factsOf(sources_.process.lastRecords(), entry.pid);
    row.origin = AppIcons::originOf(facts.executable);
    // dir is filled only for a user-origin executable that has no icon or got it through a
    // launcher, and it comes from the last pass's working folder.
    if (row.origin == QStringLiteral("user") && (!ref || ref->viaLauncher))
        row.dir = AppIcons::folderOf(facts.cwd);
    return row;
}

AppInfo StatusBuilder::appInfo(const Workload& w) const {
    AppInfo info;
    info.title = w.title;
    // Identity needs both a folder and a pid, and it reads only the first pid.
    if (w.folder && !w.pids.empty()) {
        const AppIcons::Identity identity = AppIcons::identity(w.pids.front(), *w.folder);
        info.tool = identity.tool;
        info.pkg = identity.package;
        // The tool replaces the title unless it is Node or merely the capitalised title, so title
        // "python" with tool "Python" keeps "python".
        if (identity.tool != kNode && identity.tool != capitalised(w.title))
            info.title = identity.tool;
    }
    info.cpu = Rounding::truncated(w.cpu);
    info.gb = Rounding::tenth(w.gb);
    info.procs = w.processes;
    info.lead = w.lead;
    if (w.folder) info.place = place(*w.folder);
    info.parts = AppParts::of(w.pids, sources_.process.lastRecords());
    const std::optional<AppIcons::Ref> ref = AppIcons::ref(w.key(), w.pids);
    if (ref) {
        info.icon = ref->bundleID;
        if (ref->viaLauncher) info.cli = true;
        info.appName = ref->appName;
    }
    if (!w.pids.empty()) {
        // From the pass the workload was grouped from, not read again.
        const PassFacts facts = factsOf(sources_.process.lastRecords(), w.pids.front());
        info.origin = AppIcons::originOf(facts.executable);
        if (info.origin == QStringLiteral("user") && (!ref || ref->viaLauncher))
            info.dir = AppIcons::folderOf(facts.cwd);
    }
    // proc always keeps the workload's own title, even when the title above was replaced.
    info.proc = w.title;
    return info;
}

// ---- Culprits ----

std::optional<MemoryStrain::Culprit> StatusBuilder::memoryCulprit() const {
    const std::vector<MemoryMonitor::TopProcess> entries = memoryList();
    std::vector<MachineStatus::RAM::Proc> rows;
    std::vector<std::pair<QString, double>> named;
    rows.reserve(entries.size());
    // A row is built for every filtered entry, not just the six shown, and grouping uses the row
    // name. Two processes renamed to the same tool therefore count as one culprit.
    for (const MemoryMonitor::TopProcess& entry : entries) {
        rows.push_back(memoryRow(entry));
        named.emplace_back(rows.back().name, entry.gb);
    }
    const std::optional<std::vector<int>> chosen =
        MemoryStrain::pick(named, sources_.memory.totalGB());
    if (!chosen) return std::nullopt;

    const std::vector<DevServer> noServers;
    const AgentScanner* scanner = sources_.process.scanner();
    // Without a scanner there is no dev server, so no member gets a port or server pid.
    const std::vector<DevServer>& servers = scanner ? scanner->devServers() : noServers;
    const QString home = Paths::home();

    MemoryStrain::Culprit culprit;
    // pick sorts heaviest first, so the culprit's name and tool come from its heaviest row.
    const MachineStatus::RAM::Proc& first = rows[size_t(chosen->front())];
    culprit.name = first.name;
    culprit.tool = first.tool;
    // Package and folder describe the culprit only when it is a single process.
    if (chosen->size() == 1) {
        culprit.pkg = first.pkg;
        culprit.dir = first.dir;
    }
    for (int index : *chosen) {
        const MemoryMonitor::TopProcess& entry = entries[size_t(index)];
        const MachineStatus::RAM::Proc& row = rows[size_t(index)];
        CauseMember member;
        member.name = row.name;
        member.gb = Rounding::tenth(entry.gb);
        // The checkout or folder place is preferred; the user folder is used only when there is no
        // place.
        member.where = row.place ? row.place : row.dir;
        // Branch and server details are filled only for entries that carry a folder.
        if (entry.folder) {
            if (const std::optional<Checkout> checkout = Checkout::at(*entry.folder))
                member.branch = checkout->branch();
            // A server is matched by pid first, then by its dir with a leading ~ expanded to home
            // and compared exactly with the entry's folder; the first match wins.
            auto server = std::find_if(servers.begin(), servers.end(),
                                       [&](const DevServer& s) { return s.pid == entry.pid; });
            if (server == servers.end())
                server = std::find_if(servers.begin(), servers.end(), [&](const DevServer& s) {
                    QString dir = s.dir;
                    if (dir == u'~' || dir.startsWith(QStringLiteral("~/")))
                        dir = home + dir.mid(1);
                    return dir == *entry.folder;
                });
            if (server != servers.end()) {
                if (!server->ports.empty()) member.port = server->ports.front();
                // This is the matched server's pid, which can differ from the entry's pid when the
                // match came through the folder.
                member.pid = server->pid;
            }
        }
        // Summed unrounded; rounding happens once, in memoryCausePayload.
        culprit.gb += entry.gb;
        culprit.members.push_back(std::move(member));
        culprit.pids.push_back(entry.pid);
    }
    return culprit;
}

std::optional<CauseInfo> StatusBuilder::memoryCausePayload() const {
    const std::optional<MemoryStrain::Culprit> culprit = memoryCulprit();
    if (!culprit) return std::nullopt;
    CauseInfo cause;
    cause.name = culprit->name;
    // A tool is named only if it is in the logo list; the culprit's name is always kept.
    if (culprit->tool && Tools::withLogo().count(*culprit->tool)) cause.tool = culprit->tool;
    cause.pkg = culprit->pkg;
    double cpu = 0;
    // CPU percent is summed over the members from the last pass and shown in cores, so 150 % plus
    // 50 % gives 2.0.
    for (int32_t pid : culprit->pids)
        cpu += cpuOf(sources_.process.lastRecords(), pid);
    cause.cores = Rounding::tenth(cpu / 100);
    cause.reasons = {QStringLiteral("memory")};
    // One member gives its own place. Several give a count, such as "3 servers" when every member
    // has a port and "3 folders" otherwise.
    if (culprit->members.size() == 1) {
        cause.where = culprit->members.front().where;
    } else {
        const bool servers = std::all_of(culprit->members.begin(), culprit->members.end(),
                                         [](const CauseMember& m) { return m.port.has_value(); });
        cause.where = QString::number(culprit->members.size()) +
                      (servers ? QStringLiteral(" servers") : QStringLiteral(" folders"));
    }
    cause.dir = culprit->dir;
    cause.gb = Rounding::tenth(culprit->gb);
    cause.count = qint64(culprit->members.size());
    cause.members = culprit->members;
    return cause;
}

std::optional<CauseInfo> StatusBuilder::causePayload(const std::vector<Workload>& workloads) const {
    const LoadWord::Readings r = readings();
    // A memory cause is tried only while the load word is "squeezed", which also covers heavy
    // swap. If no name holds enough memory, the CPU cause below is used instead.
    if (LoadWord::loadState(r) == QStringLiteral("squeezed"))
        if (std::optional<CauseInfo> memory = memoryCausePayload()) return memory;

    std::vector<QString> reasons;
    // Reasons are added in a fixed order: heat at warm or worse, then battery, then busy at 60 %
    // machine CPU.
    if (r.thermal >= 1) reasons.push_back(QStringLiteral("heat"));
    if (r.hasBattery && !r.onAC) reasons.push_back(QStringLiteral("battery"));
    if (r.cpuPercent >= 60) reasons.push_back(QStringLiteral("busy"));
    if (reasons.empty()) return std::nullopt;
    // When battery is the only reason, a culprit needs 50 %; with any other reason present,
    // {battery, busy} for example, 25 % is enough.
    const double floor = reasons == std::vector<QString>{QStringLiteral("battery")} ? 50.0 : 25.0;

    const Workload* culprit = nullptr;
    // The workload with the highest CPU at or above the floor wins; on a tie the earlier one in
    // the list is kept.
    for (const Workload& w : workloads)
        if (w.cpu >= floor && (!culprit || w.cpu > culprit->cpu)) culprit = &w;
    if (!culprit) return std::nullopt;

    const std::map<int32_t, ProcRecord>& records = sources_.process.lastRecords();
    std::optional<int32_t> busiest;
    // The busiest pid is judged by last-pass CPU; pids with no record count as 0, and ties keep
    // the first.
    for (int32_t pid : culprit->pids)
        if (!busiest || cpuOf(records, pid) > cpuOf(records, *busiest)) busiest = pid;

    CauseInfo cause;
    cause.cores = Rounding::tenth(culprit->cpu / 100);
    cause.reasons = reasons;
    const bool app = culprit->kind == Workload::Kind::app;
    // An app without a folder is named by its title alone, with no where, dir, tool or package.
    if (app && !culprit->folder) {
        cause.name = culprit->title;
        return cause;
    }

    std::optional<QString> folder;
    if (busiest) folder = factsOf(records, *busiest).cwd;
    const QString home = Paths::home();
    // Home itself does not qualify; the busiest process's working folder must lie strictly below
    // it.
    const bool inHome = folder && folder->startsWith(home + u'/');
    std::optional<QString> name;
    if (inHome) {
        // The home prefix becomes "~", so "<home>/proj" is recorded as "~/proj".
        cause.dir = u'~' + folder->mid(home.size());
        const AppIcons::Identity identity = AppIcons::identity(*busiest, *folder);
        cause.pkg = identity.package;
        // A Node process is named by its package, or "Node" without one. A logo tool is named by
        // the tool. Any other tool sets only pkg and leaves the name to the fallback below.
        if (identity.tool == kNode) {
            cause.tool = kNode;
            name = identity.package.value_or(kNode);
        } else if (Tools::withLogo().count(identity.tool)) {
            cause.tool = identity.tool;
            name = identity.tool;
        }
    }
    // The fallback name is the title for an app and the busiest process's name (lead) for anything
    // else.
    cause.name = name ? *name : (app ? culprit->title : culprit->lead);

    std::optional<QString> where;
    // A non-app's place is its title with any hash suffix removed; a checkout under home overrides
    // it with the checkout label.
    if (!app) where = withoutHashSuffix(culprit->title);
    if (inHome)
        if (const std::optional<Checkout> checkout = Checkout::at(*folder))
            where = checkout->label();
    cause.where = where;
    return cause;
}

// ---- The snapshot ----

MachineStatus StatusBuilder::statusPayload() {
    const StatusSources& m = sources_;
    const std::vector<Workload> list = workloads();
    const LoadWord::Readings r = readings();

    MachineStatus s;
    s.host = hostName();
    s.machineID = MachineIdentity::machineID();
    const AwakeEngine& engine = m.engine;
    // Thermal blocking outranks the guardrail, which outranks a hold, so a cooling machine never
    // reports "awake".
    s.state = engine.thermalBlocked()     ? QStringLiteral("cooling")
              : engine.guardrailBlocked() ? QStringLiteral("guardrail")
              : engine.holdInForce()      ? QStringLiteral("awake")
                                          : QStringLiteral("asleep-ok");
    // Only a hold the system granted counts: a wanted one that nothing took leaves the machine
    // free to sleep, and saying otherwise would be the worst thing this record could do.
    s.holding = engine.holdInForce();
    s.manual = engine.manualOn();
    s.watchEnabled = m.watcher.enabled();
    s.agents = std::vector<QString>(m.watcher.matches().begin(), m.watcher.matches().end());
    // Minutes are counted only while an agent hold is active and a session start is known,
    // truncated toward zero.
    if (m.watcher.sessionStart() && engine.agentHold())
        s.agentMinutes =
            Rounding::truncated(double(m.watcher.sessionStart()->msecsTo(now_)) / 60'000);
    // A non-finite remaining time is left out instead of being encoded.
    if (const std::optional<double> remaining = readingOf(engine.remaining()))
        s.manualRemaining = Rounding::truncated(*remaining);
    s.locked = m.lock.locked();
    s.lidActive = engine.lidAssertionActive();

    s.ram.used = Rounding::tenth(m.memory.usedGB());
    s.ram.total = Rounding::whole(m.memory.totalGB());
    s.ram.pressure = qint64(m.memory.pressure());
    const std::vector<MemoryMonitor::TopProcess> memory = memoryList();
    // Rows come from the list with this app's process already removed.
    for (size_t i = 0; i < memory.size() && i < kMemoryRows; ++i)
        s.ram.top.push_back(memoryRow(memory[i]));

    const BatteryMonitor& battery = m.battery;
    if (battery.hasBattery()) {
        MachineStatus::Battery b;
        b.percent = battery.percent();
        b.onAC = battery.onAC();
        b.charging = battery.charging();
        // Left unset when the battery gives no estimate.
        if (battery.minutesRemaining()) b.minutesRemaining = *battery.minutesRemaining();
        s.battery = b;
    }
    if (const std::optional<double> temp = readingOf(m.sensors.cpuTemperature()))
        s.temp = Rounding::tenth(*temp);
    s.ramHistory = finiteOnly(m.memory.usedHistory());
    s.tempHistory = finiteOnly(m.sensors.temperatureHistory());
    s.cpu = readingOf(m.load.cpuPercent());
    s.cpuHistory = finiteOnly(m.load.cpuHistory());
    // Non-finite disk figures are left out of the snapshot.
    s.diskFree = readingOf(Rounding::tenth(m.load.diskFreeGB()));
    s.diskTotal = readingOf(Rounding::whole(m.load.diskTotalGB()));
    if (const std::optional<double> uptime =
            readingOf(platform::HostStatistics::current().uptime()))
        s.uptimeMinutes = Rounding::truncated(*uptime / 60);
    s.ts = timestamp(now_);
    s.build = MachineStatus::contentBuild;
    // Reported only while the snooze ends in the future, and never below 1, so 30 seconds left
    // shows as 1 minute.
    if (const auto& snooze = m.watcher.snoozeUntil(); snooze && *snooze > now_)
        s.watchSnoozeMinutes =
            std::max<qint64>(1, Rounding::truncated(double(now_.msecsTo(*snooze)) / 60'000));
    s.lidMode = engine.lidOverride();
    s.lidReady = engine.lidSupportReady();
    s.guardPct = battery.threshold();
    s.guardOn = battery.guardrailEnabled();
    s.lidClosed = AwakeEngine::clamshellClosed();
    if (m.lastPong) s.pongTs = timestamp(*m.lastPong);
    s.appVersion = appVersion();
    s.bundleBuild = bundleBuild();
    s.network = NetworkInfo::current();

    std::vector<AppInfo> apps;
    for (const Workload& w : list) {
        // Non-app workloads are skipped and do not count toward the eight.
        if (apps.size() == kAppRows) break;
        if (w.kind == Workload::Kind::app) apps.push_back(appInfo(w));
    }
    s.apps = std::move(apps);
    // why stays unset rather than empty when no topic qualifies.
    if (std::map<QString, QString> why = whyLines(list); !why.empty()) s.why = std::move(why);
    s.load = LoadWord::loadState(r);
    s.swapUsed = readingOf(Rounding::tenth(m.load.swapUsedGB()));
    s.thermal = qint64(m.thermal.state());
    s.fan = fanSummary(FanMonitor::read());
    s.cause = causePayload(list);
    // A culprit whose figures are not numbers is no culprit the phone could read.
    if (s.cause && (!std::isfinite(s.cause->cores) || !std::isfinite(s.cause->gb.value_or(0))))
        s.cause.reset();
    s.hw = HardwareInfo::current();
    s.cpuTop = m.usage.recentPayload();
    s.usage = m.usage.dayPayload(now_);
    // Live while the build moment is before liveUntil.
    s.live = now_ < m.liveUntil;
    if (const CloudSync* link = m.cloud) s.cloud = link->state().label();
    s.agentkit = WorkspaceSection::agentKitPayload(list, m.process);
    // Set only when true, so the field stays unset otherwise.
    if (LoadWord::memoryCritical(r)) s.memoryCritical = true;

    if (BrowserTabsReader* tabs = m.browserTabs) {
        // The tabs are refreshed before reading, and they are included only when the snapshot is
        // non-empty.
        tabs->refresh(false);
        if (!tabs->snapshot().empty()) s.browserTabs = tabs->snapshot();
    }
    // Everyone who reads the snapshot shows its texts (the panel, the windows, the print-out,
    // the phone). An app's identifier stays as it is: it names the icon's record and file.
    Wire::eachText(s, [](QLatin1String key, QString& text) {
        if (key != QLatin1String("icon")) text = ShownText::clean(text);
    });
    return s;
}
