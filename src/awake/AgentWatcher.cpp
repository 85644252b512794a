#include "awake/AgentWatcher.h"

#include "agents/AgentActivity.h"
#include "agents/AgentCatalog.h"
#include "agents/AgentProcesses.h"
#include "awake/AssertionMirror.h"
#include "awake/AwakeEngine.h"
#include "awake/Notifier.h"
#include "awake/ProcessLines.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/ProcessListing.h"
#include "platform/ProcessTable.h"
#include "platform/Runtime.h"
#include "platform/SelfTestOutput.h"
#include "process/ProcessNames.h"
#include "process/ProcInfo.h"
#include "workspace/Checkout.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <QRegularExpression>
#include <QTimer>
#include <unordered_map>
#include <vector>

namespace {

const QString kEnabledKey = QStringLiteral("watchEnabled");
const QString kPatternsKey = QStringLiteral("watchPatterns");
const QString kPickedKey = QStringLiteral("watchPicked");
const QString kSeparator = QStringLiteral(" \u00B7 ");

constexpr int kTickSeconds = 10;
constexpr qint64 kRecentSeconds = 120;
constexpr qint64 kGraceSeconds = 180;
// The process picker reads at most this many processes.
constexpr size_t kMaxPickerProcesses = 4096;

// The kernel's threads are all children of its thread maker, which runs as pid 2 under this
// name; in a container pid 2 is an ordinary program, whose children stay.
constexpr int32_t kKernelThreadParent = 2;
const QString kKernelThreadParentName = QStringLiteral("kthreadd");

// The path a program was started from, without the mark the kernel adds once that file is gone.
QString startedFrom(const QString& executable) {
    static const QString deleted = QStringLiteral(" (deleted)");
    return executable.endsWith(deleted) ? executable.chopped(deleted.size()) : executable;
}

// Adds a candidate to the found list unless it is there already, or is the agent part of a
// name there already ("claude" next to "claude · app").
void addFound(QStringList& found, const QString& candidate) {
    const QString asAgent = candidate + kSeparator;
    for (const QString& name : found)
        if (name == candidate || name.startsWith(asAgent)) return;
    found.push_back(candidate);
}

// Whether `pattern` is one of the catalogue's own patterns of the agent `id`: while the person
// keeps it in the list, that agent counts however it was launched.
bool isCataloguePatternOf(const QString& pattern, const QString& id) {
    for (const AgentCatalog::Entry& entry : AgentCatalog::entries())
        if (entry.id == id) return entry.patterns.contains(pattern);
    return false;
}

QString lastPathComponent(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.constLast();
}

// The place of a session's working folder: the project, or "project/worktree" without the
// worktree's generated suffix; the folder's name outside git.
QString sessionLabel(const AgentCatalog::Session& session) {
    if (session.folder) {
        if (const auto checkout = Checkout::at(*session.folder)) {
            if (checkout->checkout == u"main") return checkout->project;
            static const QRegularExpression suffix(
                QStringLiteral("-(?=[0-9a-f]*[0-9])[0-9a-f]{6,}$"));
            QString name = checkout->checkout;
            name.remove(suffix);
            return checkout->project + u'/' + name;
        }
        return lastPathComponent(*session.folder);
    }
    return session.hint.value_or(QString());
}

} // namespace

class AgentWatcher::ScanMemo {
public:
    // What a process's line and program gave, for as long as the table's stamp of it stays.
    struct Seen {
        uint64_t stamp = 0;
        std::vector<qsizetype> hits;   // the patterns its line contains, by index
        QString agent;                 // the recogniser's agent id; empty for none
        std::optional<QString> picked; // its display name, lower-cased, once a pick asked
        uint64_t scan = 0;             // the last scan that met the process
    };
    std::mutex mutex; // held for a whole scan; passes that overlap take turns
    QStringList needles;
    // The processes of the last scan only, so the memory follows the table's size.
    std::unordered_map<int32_t, Seen> byPid;
    uint64_t scans = 0;
};

AgentWatcher::AgentWatcher(AwakeEngine& engine, Notifier& notifier, platform::Defaults& defaults,
                           Clock clock, QObject* parent)
    : QObject(parent), defaults_(defaults), engine_(engine), notifier_(notifier),
      clock_(std::move(clock)), memo_(makeScanMemo()) {
    if (!clock_) clock_ = [] { return QDateTime::currentDateTimeUtc(); };
    enabled_ = defaults_.boolValue(kEnabledKey).value_or(true);
    pickedProcesses_ = defaults_.stringList(kPickedKey).value_or(QStringList());
    // The person's own patterns first; patterns added to the catalogue later join a list saved
    // earlier. The merged list is not written back.
    patterns_ = defaults_.stringList(kPatternsKey).value_or(QStringList());
    for (const QString& p : defaultPatterns())
        if (!patterns_.contains(p)) patterns_.push_back(p);
}

AgentWatcher::AgentWatcher(AwakeEngine& engine, Notifier& notifier, QObject* parent)
    : AgentWatcher(engine, notifier, platform::Defaults::standard(), {}, parent) {}

AgentWatcher::~AgentWatcher() = default;

// ---- settings and published state ------------------------------------------------------

void AgentWatcher::setEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        emit enabledChanged();
    }
    defaults_.set(kEnabledKey, enabled);
    tickNow();
}

void AgentWatcher::setPatterns(const QStringList& patterns) {
    if (patterns_ != patterns) {
        patterns_ = patterns;
        emit patternsChanged();
    }
    defaults_.set(kPatternsKey, patterns);
}

void AgentWatcher::setPickedProcesses(const QStringList& names) {
    if (pickedProcesses_ != names) {
        pickedProcesses_ = names;
        emit pickedProcessesChanged();
    }
    defaults_.set(kPickedKey, names);
    tickNow();
}

void AgentWatcher::setSnoozeUntil(const std::optional<QDateTime>& until) {
    if (snoozeUntil_ == until) return;
    snoozeUntil_ = until;
    emit snoozeUntilChanged();
}

void AgentWatcher::setMatches(const QStringList& matches) {
    if (matches_ == matches) return;
    matches_ = matches;
    emit matchesChanged();
}

void AgentWatcher::setGraceDeadline(const std::optional<QDateTime>& deadline) {
    if (graceDeadline_ == deadline) return;
    graceDeadline_ = deadline;
    emit graceDeadlineChanged();
}

void AgentWatcher::setSessionStart(const std::optional<QDateTime>& start) {
    if (sessionStart_ == start) return;
    sessionStart_ = start;
    emit sessionStartChanged();
}

// ---- passes ----------------------------------------------------------------------------

void AgentWatcher::start() {
    if (Runtime::inert.load() || timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(kTickSeconds * 1000);
    connect(timer_, &QTimer::timeout, this, &AgentWatcher::tickNow);
    timer_->start();
    tickNow();
}

void AgentWatcher::tickNow() {
    if (Runtime::inert.load()) return;
    QStringList patterns = patterns_;
    std::set<QString> picked;
    for (const QString& name : pickedProcesses_)
        picked.insert(name.toLower());
    // The time is taken here, where the clock lives; the pass runs a moment later.
    const QDateTime now = clock_();
    OffMainThread::run(
        this, OffMainThread::background, // behind the readings the person is looking at
        [now, patterns = std::move(patterns), picked = std::move(picked), memo = memo_] {
            return look(now, patterns, picked, *memo);
        },
        [](AgentWatcher* watcher, const QStringList& found) { watcher->apply(found); });
}

QStringList AgentWatcher::look(const QDateTime& now, const QStringList& patterns,
                               const std::set<QString>& picked, ScanMemo& memo) {
    QStringList found = activeSessionNames(now);
    for (const AssertionMirror::Holder& h : AssertionMirror::workloadHolders(ProcInfo::ownPID()))
        addFound(found, h.name);
    for (const QString& name : scan(platform::ProcessListing::current().pass(), patterns, picked,
                                    ProcInfo::ownPID(), &memo))
        addFound(found, name);
    return found;
}

std::shared_ptr<AgentWatcher::ScanMemo> AgentWatcher::makeScanMemo() {
    return std::make_shared<ScanMemo>();
}

QStringList AgentWatcher::scan(const std::shared_ptr<const platform::ProcessPass>& pass,
                               const QStringList& patterns, const std::set<QString>& picked,
                               int32_t ownPid, ScanMemo* memo) {
    QStringList result;
    if (!pass) return result;
    // Patterns are looked for trimmed and in lower case, in lines lower-cased once per process;
    // a blank pattern finds nothing.
    QStringList needles;
    needles.reserve(patterns.size());
    for (const QString& pattern : patterns)
        needles << pattern.toLower().trimmed();
    ScanMemo own;
    ScanMemo& m = memo ? *memo : own;
    std::lock_guard lock(m.mutex);
    if (m.needles != needles) {
        m.needles = needles;
        m.byPid.clear();
    }
    std::vector<bool> hit(size_t(needles.size()), false);
    // Agents known to the catalogue also by how they are launched (under node, through npx),
    // which no fragment of their command line need show.
    std::set<QString> agents;
    const uint64_t thisScan = ++m.scans;
    platform::ProcessTable& table = platform::ProcessTable::current();
    platform::WholeCommand whole;
    QString keptLine, wholeLine;
    for (const platform::ProcessReading& r : pass->processes) {
        if (r.pid == ownPid) continue;
        const QString executable = ProcessLines::executable(r);
        if (executable.isEmpty()) continue;
        ScanMemo::Seen& seen = m.byPid[r.pid];
        if (r.programStamp == 0 || seen.stamp != r.programStamp || seen.scan == 0) {
            seen = ScanMemo::Seen{};
            seen.stamp = r.programStamp;
            // A pattern past the table's cut (a main class after a long class path) is found in
            // the whole line, read here once per program reading into room this scan reuses.
            const QString* line = &keptLine;
            if (r.commandCut && table.wholeCommand(r.pid, r.programStamp, whole)) {
                wholeLine.resize(0);
                wholeLine += ProcessLines::escapeExecutable(executable);
                wholeLine += u' ';
                wholeLine += whole.command;
                wholeLine = std::move(wholeLine).toLower();
                line = &wholeLine;
            } else {
                keptLine = ProcessLines::line(r).toLower();
            }
            for (qsizetype i = 0; i < needles.size(); ++i)
                if (!needles[i].isEmpty() && line->contains(needles[i])) seen.hits.push_back(i);
            if (const AgentCatalog::Entry* agent = AgentProcesses::agentOf(r))
                seen.agent = agent->id;
        }
        for (qsizetype i : seen.hits)
            hit[size_t(i)] = true;
        if (!seen.agent.isEmpty()) agents.insert(seen.agent);
        if (!picked.empty()) {
            if (!seen.picked) seen.picked = ProcessNames::prettyName(executable).toLower();
            if (picked.count(*seen.picked) && !result.contains(*seen.picked))
                result.push_back(*seen.picked);
        }
        seen.scan = thisScan;
    }
    std::erase_if(m.byPid, [thisScan](const auto& entry) { return entry.second.scan != thisScan; });
    for (qsizetype i = 0; i < needles.size(); ++i) {
        const QString& needle = needles[i];
        if (needle.isEmpty()) continue;
        // Named after the pattern as it matched (trimmed, lower case), so " Codex " is "codex".
        const QString label = AgentCatalog::label(needle);
        const bool found =
            hit[size_t(i)] || (agents.count(label) && isCataloguePatternOf(needle, label));
        if (found && !result.contains(label)) result.push_back(label);
    }
    return result;
}

void AgentWatcher::stopHolding() {
    setMatches({});
    setGraceDeadline(std::nullopt);
    if (engine_.agentHold()) engine_.setAgentHold(false);
}

void AgentWatcher::apply(const QStringList& found) {
    const QDateTime now = clock_();
    if (!enabled_ || (snoozeUntil_ && now < *snoozeUntil_)) {
        stopHolding();
        emit passApplied();
        return;
    }
    if (snoozeUntil_) setSnoozeUntil(std::nullopt);

    if (!found.isEmpty()) {
        if (!engine_.agentHold()) { // a new session
            setSessionStart(now);
            sessionPeakRAM_ = 0;
            sessionPeakTemp_ = 0;
        }
        if (peakSampler) {
            const PeakSample peak = peakSampler();
            sessionPeakRAM_ = std::max(sessionPeakRAM_, peak.ram);
            if (peak.temp) sessionPeakTemp_ = std::max(sessionPeakTemp_, *peak.temp);
        }
        setMatches(found);
        lastSeen_ = now;
        setGraceDeadline(std::nullopt);
        if (!engine_.agentHold()) engine_.setAgentHold(true);
    } else if (engine_.agentHold()) {
        const QDateTime deadline = lastSeen_.value_or(now).addSecs(kGraceSeconds);
        if (now < deadline) {
            setGraceDeadline(deadline);
        } else {
            const QStringList names = matches_;
            std::optional<double> duration;
            if (sessionStart_)
                duration = double(sessionStart_->msecsTo(now)) / 1000.0 - double(kGraceSeconds);
            engine_.setAgentHold(false);
            setMatches({});
            setGraceDeadline(std::nullopt);
            // Claude Code and Codex with our hooks report their own end through the job list.
            // Whether they are hooked is read from their settings files, which may be large
            // or slow to reach: off the main thread, the notification sent when it is back.
            Finished finished{
                names, duration,
                sessionPeakRAM_ > 0 ? std::optional<double>(sessionPeakRAM_) : std::nullopt,
                sessionPeakTemp_ > 0 ? std::optional<double>(sessionPeakTemp_) : std::nullopt};
            std::function<AgentHooks::Status()> read = hookStatus;
            if (!read) read = [] { return AgentHooks::live().status(); };
            const uint64_t ticket = hookReadings_.begin();
            OffMainThread::run(this, OffMainThread::utility, std::move(read),
                               [ticket, finished = std::move(finished)](
                                   AgentWatcher* watcher, const AgentHooks::Status& status) {
                                   watcher->finish(ticket, finished, status);
                               });
            return;
        }
    }
    emit passApplied();
}

void AgentWatcher::finish(uint64_t ticket, const Finished& finished,
                          const AgentHooks::Status& status) {
    // A reading that comes back after a newer one was applied is stale: the newer decides.
    if (hookReadings_.wins(ticket)) newestHooks_ = status;
    if (!hookCovered(finished.names, newestHooks_.value_or(status)))
        notifier_.agentsFinished(finished.names, finished.duration, finished.peakRAM,
                                 finished.peakTemp);
    emit passApplied();
}

// ---- static helpers --------------------------------------------------------------------

const QStringList& AgentWatcher::defaultPatterns() {
    return AgentCatalog::defaultPatterns();
}

QStringList AgentWatcher::activeSessionNames(const QDateTime& now) {
    const QDateTime since = now.addSecs(-kRecentSeconds);
    QStringList names;
    for (const AgentCatalog::Entry& entry : AgentCatalog::entries()) {
        if (!entry.sessions || !entry.sessions->recent) continue;
        for (const AgentCatalog::Session& session : entry.sessions->recent(since)) {
            const QString label = sessionLabel(session);
            const QString name = label.isEmpty() ? entry.id : entry.id + kSeparator + label;
            if (!names.contains(name)) names.push_back(name);
        }
    }
    return names;
}

bool AgentWatcher::hookCovered(const QStringList& names, const AgentHooks::Status& status) {
    if (names.isEmpty()) return false;
    for (const QString& name : names) {
        const qsizetype cut = name.indexOf(kSeparator);
        const QString agent = cut < 0 ? name : name.left(cut);
        // An agent without a hook is absent: it always pings.
        if (!isInstalled(status.of(agent))) return false;
    }
    return true;
}

bool AgentWatcher::isPickable(const std::optional<QString>& executable) {
    if (!executable) return false;
    const QString path = startedFrom(*executable);
    // "anon_inode:…", "[…]" and the like: no file at all.
    if (!path.startsWith(u'/')) return false;
    if (path.startsWith(QLatin1String("/dev/shm/"))) return false;
    // A file name is needed to name the program.
    if (path.endsWith(u'/')) return false;
    return !ProcessNames::prettyName(path).startsWith(QLatin1String("memfd:"));
}

QStringList AgentWatcher::runningProcessNames() {
    platform::ProcessTable& table = platform::ProcessTable::current();
    std::vector<int32_t> pids = table.pids();
    if (pids.size() > kMaxPickerProcesses) pids.resize(kMaxPickerProcesses);
    const int32_t own = ProcInfo::ownPID();
    const auto maker = table.recentIdentity(kKernelThreadParent);
    const bool kernelMaker = maker && maker->shortName == kKernelThreadParentName;
    std::set<QString> names;
    for (int32_t pid : pids) {
        // Our own process is never a choice: the watcher never counts it.
        if (pid <= 1 || pid == own) continue;
        const auto path = table.executablePath(pid);
        if (!isPickable(path)) continue;
        const QString from = startedFrom(*path);
        if (Paths::isSystem(from, Paths::SystemScope::os)) continue;
        // Asked last, and only where pid 2 is the kernel's: most processes are out before.
        if (kernelMaker) {
            if (pid == kKernelThreadParent) continue;
            const auto identity = table.recentIdentity(pid);
            if (identity && identity->ppid == kKernelThreadParent) continue;
        }
        names.insert(ProcessNames::prettyName(from));
    }
    QStringList out(names.begin(), names.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return out;
}

bool AgentWatcher::selfTestHookCover() {
    using S = AgentHooks::Status;
    const AgentHooks::State installed = AgentHooks::Installed{};
    const AgentHooks::State notInstalled = AgentHooks::NotInstalled{};
    const auto both = [](AgentHooks::State claude, AgentHooks::State codex) {
        return S{{QStringLiteral("claude"), std::move(claude)},
                 {QStringLiteral("codex"), std::move(codex)}};
    };
    struct Case {
        const char* label;
        QStringList names;
        S status;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"claude with its hook: covered, no ping",
         {QStringLiteral("claude \u00B7 app")},
         both(installed, installed),
         true},
        {"claude and codex, both hooked: covered",
         {QStringLiteral("claude"), QStringLiteral("codex \u00B7 api")},
         both(installed, installed),
         true},
        {"claude without its hook: the ping stays",
         {QStringLiteral("claude")},
         both(notInstalled, notInstalled),
         false},
        {"claude hooked but codex not: the ping stays",
         {QStringLiteral("claude"), QStringLiteral("codex")},
         both(installed, notInstalled),
         false},
        {"an agent with no hook (aider) always pings",
         {QStringLiteral("aider")},
         both(installed, installed),
         false},
        {"a hooked agent next to one with no hook: the ping stays",
         {QStringLiteral("claude"), QStringLiteral("aider")},
         both(installed, installed),
         false},
        {"a blocked hook does not count",
         {QStringLiteral("codex")},
         both(installed, AgentHooks::Blocked{QStringLiteral("another notify program")}),
         false},
        {"nothing named: the ping stays", {}, both(installed, installed), false},
    };
    bool all = true;
    for (const Case& c : cases) {
        const bool ok = hookCovered(c.names, c.status) == c.covered;
        all &=
            SelfTestOutput::report(QStringLiteral("finished ping"), QString::fromUtf8(c.label), ok);
    }
    return all;
}
