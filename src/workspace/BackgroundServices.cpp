#include "workspace/BackgroundServices.h"

#include "agents/AgentCatalog.h"
#include "platform/Paths.h"
#include "platform/PlatformFacts.h"
#include "platform/ProcessTable.h"
#include "platform/SelfTestOutput.h"
#include "platform/SmallFile.h"
#include "platform/StampMemo.h"
#include "platform/WholeLineAnswers.h"
#include "process/CommandRedaction.h"
#include "process/ProcInfo.h"
#include "process/ProcTree.h"
#include "process/Shell.h"
#include "process/Tools.h"
#include "workspace/Browsers.h"
#include "workspace/Checkout.h"
#include "workspace/RunnerJobs.h"
#include "workspace/WorktreeProcesses.h"

#include <algorithm>
#include <functional>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <set>
#include <span>
#include <unistd.h>

namespace BackgroundServices {
namespace {

constexpr double kBytesPerGiB = 1073741824.0;
// A runner's ".runner" file is a few hundred bytes; anything past this is not one.
constexpr qint64 kRunnerFileCap = 64 * 1024;
// Work a service picks up after it came up starts later than this.
constexpr qint64 kJobDelayMs = 60'000;

QString lastPathComponent(const QString& path) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return path.startsWith(u'/') ? QStringLiteral("/") : path;
    return parts.last();
}

// "server.js" -> "server"; a leading dot starts a name, not an extension.
QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

bool isGenericBuildFolder(const QString& part) {
    return part == u"dist" || part == u"lib" || part == u"build" || part == u"bin";
}

// Versioned names (python3.11) count as their interpreter.
bool isInterpreter(const QString& executable) {
    return Tools::interpreters().count(Tools::catalogueName(executable)) > 0;
}

bool underHome(const QString& path) {
    return path.startsWith(Paths::home() + u'/');
}

std::optional<QString> projectAt(const QString& folder) {
    if (auto checkout = Checkout::at(folder)) return checkout->project;
    return std::nullopt;
}

// An address with any "user:password@" taken out of its authority, so that a credential
// written into a runner's configuration is never shown.
QString withoutCredentials(const QString& url) {
    const qsizetype scheme = url.indexOf(QLatin1StringView("://"));
    if (scheme < 0) return url;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#')
        ++end;
    const qsizetype at = url.lastIndexOf(u'@', end - 1);
    if (at < start) return url;
    return url.left(start) + url.mid(at + 1);
}

// The runner's name and repository from its ".runner" file; a file that cannot be read or is
// not a JSON object leaves both as they are.
void readRunnerFile(BackgroundService& s, const QString& runnerDir) {
    std::optional<QByteArray> bytes =
        SmallFile::bytes(runnerDir + QStringLiteral("/.runner"), kRunnerFileCap);
    if (!bytes) return;
    if (bytes->startsWith("\xEF\xBB\xBF")) bytes->remove(0, 3);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return;
    const QJsonObject runner = doc.object();
    if (const QJsonValue agent = runner.value(QLatin1StringView("agentName")); agent.isString())
        s.name = QStringLiteral("Actions runner · ") + agent.toString();
    if (const QJsonValue url = runner.value(QLatin1StringView("gitHubUrl")); url.isString())
        s.detail = withoutCredentials(url.toString()).remove(QStringLiteral("https://github.com/"));
}

const ProcRecord* firstNamed(const std::vector<ProcRecord>& family, QStringView file) {
    for (const ProcRecord& r : family)
        if (lastPathComponent(r.path) == file) return &r;
    return nullptr;
}

bool describeRunner(BackgroundService& s, const std::vector<ProcRecord>& family) {
    const ProcRecord* listener = firstNamed(family, u"Runner.Listener");
    if (!listener) return false;
    // The listener lives in "<runner>/bin/Runner.Listener".
    QString dir = listener->path;
    for (int i = 0; i < 2; ++i) {
        const qsizetype slash = dir.lastIndexOf(u'/');
        dir = slash < 0 ? QString() : dir.left(slash);
    }
    s.name = QStringLiteral("Actions runner");
    s.kind = QStringLiteral("GitHub");
    s.detail.reset();
    s.dir = homeAbbreviated(dir);
    s.project.reset();
    readRunnerFile(s, dir);
    const bool working = firstNamed(family, u"Runner.Worker") != nullptr;
    RunnerJobs::Jobs jobs = RunnerJobs::jobs(dir, working);
    s.job = std::move(jobs.current);
    s.lastJob = std::move(jobs.last);
    return true;
}

// What the descriptions read of a command line, worked out together: a line the process table
// cut is read whole once per program reading (a tool or a script may stand past the cut), and
// only this is kept.
struct LineFacts {
    bool automation = false; // it runs a browser-automation tool
    // Of its redacted words: the first one's file name; the first word after it that is no
    // option and no hidden secret (a script under an interpreter); the same holding no "="
    // either (what a step is named after).
    std::optional<QString> first, script, target;
    QString tool; // what `WorktreeProcesses::classify` names it
};

LineFacts factsOf(const QString& command) {
    LineFacts facts;
    facts.automation = Tools::match(command, Tools::automation()).has_value();
    const QStringList words = CommandRedaction::args(command);
    if (!words.isEmpty()) facts.first = lastPathComponent(words.first());
    const QString& hidden = CommandRedaction::mask();
    for (qsizetype i = 1; i < words.size() && !facts.target; ++i) {
        const QString& word = words[i];
        if (word.startsWith(u'-') || word.contains(hidden)) continue;
        if (!facts.script) facts.script = word;
        if (!word.contains(u'=')) facts.target = word;
    }
    facts.tool = WorktreeProcesses::classify(command);
    return facts;
}

// The facts of `command`, the command line of `pid` as `Shell::commands` gave it.
LineFacts factsOf(int32_t pid, const QString& command) {
    static auto* answers =
        new platform::WholeLineAnswers<LineFacts>(1024 * 1024, [](const LineFacts& f) {
            qsizetype chars = f.tool.size();
            for (const auto* word : {&f.first, &f.script, &f.target})
                chars += word->value_or(QString()).size();
            return size_t(chars) * sizeof(QChar);
        });
    return answers->of(pid, command, [](const QString& line) { return factsOf(line); });
}

bool describePlaywright(BackgroundService& s, const LineFacts& facts,
                        const std::vector<ProcRecord>& family) {
    if (!facts.automation) return false;
    std::optional<QString> browser;
    for (const ProcRecord& r : family)
        if ((browser = Browsers::name(r.path))) break;
    s.name = QStringLiteral("Playwright browser");
    s.kind = QStringLiteral("Playwright");
    if (browser)
        s.detail = *browser + QStringLiteral(" · ") + QString::number(family.size()) +
                   QStringLiteral(" processes");
    else
        s.detail.reset();
    return true;
}

void describeProgram(BackgroundService& s, const ProcRecord& root, const LineFacts& facts) {
    const QString executable = lastPathComponent(root.path);
    const std::optional<QString>& first = facts.first;
    if (!isInterpreter(executable) && !(first && isInterpreter(*first))) {
        s.name = executable;
        s.kind = executable;
        return;
    }

    // A script under an interpreter: the first word after the interpreter that is no option
    // and no hidden secret.
    if (!facts.script) return;
    const QString& script = *facts.script;
    if (Tools::frameworkNames().count(facts.tool)) {
        s.name = facts.tool;
        s.kind = facts.tool;
    } else {
        s.name = lastPathComponent(script);
        const auto& byExecutable = Tools::byExecutable();
        const auto it = byExecutable.find(Tools::catalogueName(first.value_or(executable)));
        s.kind = it != byExecutable.end() && it->second.traits.contains(Tools::Traits::interpreter)
                     ? it->second.name
                     : QStringLiteral("Node");
    }
    s.detail = homeAbbreviated(script);
}

// The step name of `record` from what its command line holds (see `stepName`).
QString stepFrom(const ProcRecord& record, const std::optional<LineFacts>& facts) {
    const QString executable = lastPathComponent(record.path);
    if (!facts || !Tools::namedByTarget().count(Tools::catalogueName(executable)))
        return record.name;
    if (!facts->target) return executable;
    const QString& word = *facts->target;
    const QStringList parts = word.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() >= 3 && isGenericBuildFolder(parts[parts.size() - 2]))
        return parts[parts.size() - 3];
    if (parts.size() >= 2) return withoutExtension(parts.last());
    return executable + u' ' + word;
}

// Work the service picked up after it came up: descendants started more than a minute after
// the root, other than app helpers and "sleep".
void findJobs(BackgroundService& s, const std::vector<ProcRecord>& family,
              const std::map<int32_t, QString>& commands) {
    if (!s.startedAt || family.size() < 2) return;
    const ProcRecord* earliest = nullptr;
    const ProcRecord* latest = nullptr;
    QDateTime earliestAt, latestAt;
    for (auto it = family.begin() + 1; it != family.end(); ++it) {
        if (it->path.contains(QLatin1StringView(".app/")) || it->name == u"sleep") continue;
        const std::optional<QDateTime> started = ProcInfo::startTime(it->pid);
        if (!started || s.startedAt->msecsTo(*started) <= kJobDelayMs) continue;
        if (!earliest || *started < earliestAt) {
            earliest = &*it;
            earliestAt = *started;
        }
        if (!latest || *started > latestAt) {
            latest = &*it;
            latestAt = *started;
        }
    }
    if (!earliest) return;
    s.jobStartedAt = earliestAt;
    const auto command = commands.find(latest->pid);
    s.step = stepFrom(*latest, command == commands.end()
                                   ? std::nullopt
                                   : std::optional(factsOf(latest->pid, command->second)));
    if (latest->cwd) {
        s.jobProject = projectAt(*latest->cwd);
        if (!s.jobProject) s.jobProject = lastPathComponent(*latest->cwd);
    }
}

// The candidate test past the parent: not this program, the user's own, and no app bundle, no
// ~/Library helper; a system program only when it is an interpreter working in the home.
bool isOrphanedCandidate(const ProcRecord& r) {
    if (r.pid == ProcInfo::ownPID()) return false;
    const auto identity = platform::ProcessTable::current().recentIdentity(r.pid);
    if (!identity || identity->uid != ::getuid()) return false;
    if (r.path.contains(QLatin1StringView(".app/"))) return false;
    if (r.path.startsWith(Paths::home() + QStringLiteral("/Library/"))) return false;
    if (PlatformFacts::isApplicationPayload(r.path)) return false;
    if (!Paths::isSystem(r.path, Paths::SystemScope::machineWide))
        return underHome(r.path) || r.path.startsWith(QLatin1StringView("/opt/homebrew/"));
    return isInterpreter(lastPathComponent(r.path)) && underHome(r.cwd.value_or(QString()));
}

// The candidate test of `isOrphanedCandidate`, worked out once per process: its answer stands
// while the process runs the same program, as the same owner, in the same folder, under the same
// home.
bool orphanedCandidate(const ProcRecord& r) {
    struct Answer {
        QString cwd;
        uint32_t uid = 0;
        QString home;
        bool candidate = false;
    };
    static auto* memo = new platform::StampMemo<Answer>(1024 * 1024, [](const Answer& a) {
        return size_t(a.cwd.size() + a.home.size()) * sizeof(QChar);
    });
    const auto identity = platform::ProcessTable::current().recentIdentity(r.pid);
    const uint32_t uid = identity ? identity->uid : uint32_t(-1);
    const QString home = Paths::home();
    const QString cwd = r.cwd.value_or(QString());
    if (const auto known = memo->find(r.pid, r.programStamp);
        known && known->uid == uid && known->cwd == cwd && known->home == home)
        return known->candidate;
    const bool candidate = isOrphanedCandidate(r);
    memo->keep(r.pid, r.programStamp, Answer{cwd, uid, home, candidate});
    return candidate;
}

} // namespace

QString homeAbbreviated(const QString& path) {
    const QString home = Paths::home();
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + u'/')) return u'~' + path.mid(home.size());
    return path;
}

bool isCandidate(const ProcRecord& r) {
    return PlatformFacts::isLauncher(r.ppid) && isOrphanedCandidate(r);
}

void describe(BackgroundService& s, const ProcRecord& root, const QString& command,
              const std::vector<ProcRecord>& family) {
    if (describeRunner(s, family)) return;
    const LineFacts facts = factsOf(root.pid, command);
    if (describePlaywright(s, facts, family)) return;
    describeProgram(s, root, facts);
}

void attribute(BackgroundService& s, int32_t pid, int32_t responsible,
               const std::map<int32_t, ProcRecord>& records) {
    if (responsible < 2 || responsible == pid) return;
    const auto it = records.find(responsible);
    if (it == records.end()) {
        s.by.reset();
        s.byGone = true;
        return;
    }
    const ProcRecord& q = it->second;
    if (const AgentCatalog::Entry* agent = AgentCatalog::agentForExecutablePath(q.path)) {
        s.by = agent->name;
    } else if (const qsizetype app = q.path.indexOf(QLatin1StringView(".app/")); app >= 0) {
        s.by = lastPathComponent(q.path.left(app));
    } else {
        s.by = WorktreeProcesses::classify(q.path);
    }
    if (q.cwd && underHome(*q.cwd))
        if (auto checkout = Checkout::at(*q.cwd)) s.byWhere = checkout->label();
}

std::vector<BackgroundService> gather(const std::map<int32_t, ProcRecord>& records,
                                      const std::vector<DevServer>& servers) {
    // Most parents are asked about once per gathering, however many children they have.
    std::map<int32_t, bool> launchers;
    auto isLauncher = [&](int32_t pid) {
        auto [it, added] = launchers.try_emplace(pid, false);
        if (added) it->second = PlatformFacts::isLauncher(pid);
        return it->second;
    };
    std::vector<const ProcRecord*> roots;
    for (const auto& [pid, r] : records)
        if (isLauncher(r.ppid) && orphanedCandidate(r)) roots.push_back(&r);
    if (roots.empty()) return {};

    const ProcTree tree(records);
    std::set<int32_t> serverPids;
    for (const DevServer& server : servers)
        serverPids.insert(server.pid);

    std::vector<std::vector<ProcRecord>> families;
    std::vector<int32_t> pids;
    std::set<int32_t> listed;
    for (const ProcRecord* root : roots) {
        families.push_back(tree.family(root->pid, {}));
        for (const ProcRecord& r : families.back())
            if (listed.insert(r.pid).second) pids.push_back(r.pid);
    }
    const std::map<int32_t, QString> commands = Shell::commands(pids);

    std::vector<BackgroundService> out;
    for (size_t i = 0; i < roots.size(); ++i) {
        const ProcRecord& root = *roots[i];
        const std::vector<ProcRecord>& family = families[i];
        if (std::any_of(family.begin(), family.end(),
                        [&](const ProcRecord& r) { return serverPids.count(r.pid); }))
            continue;
        const auto command = commands.find(root.pid);
        const QString c = command == commands.end() ? root.name : command->second;

        BackgroundService s;
        s.pid = root.pid;
        s.name = root.name;
        s.kind = QStringLiteral("Shell");
        s.startedAt = ProcInfo::startTime(root.pid);
        const QString cwd = root.cwd.value_or(QString());
        s.dir = underHome(cwd) ? u'~' + cwd.mid(Paths::home().size()) : QString();
        s.project = projectAt(cwd);
        for (const ProcRecord& r : family) {
            s.gb += double(r.footprint) / kBytesPerGiB;
            s.cpu += r.cpu;
        }
        describe(s, root, c, family);
        attribute(s, root.pid, PlatformFacts::responsibleProcess(root.pid), records);
        findJobs(s, family, commands);
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BackgroundService& a, const BackgroundService& b) {
                         if (const int k = QString::compare(a.kind, b.kind, Qt::CaseSensitive))
                             return k < 0;
                         return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                     });
    return out;
}

QString stepName(const ProcRecord& record, const std::optional<QString>& command) {
    return stepFrom(record, command ? std::optional(factsOf(record.pid, *command)) : std::nullopt);
}

bool selfTest() {
    // A step name is read from the redacted command line: no secret may show through it.
    const auto step = [](const QString& input) {
        const QString first = input.section(u' ', 0, 0, QString::SectionSkipEmpty);
        ProcRecord record;
        record.name = first;
        record.path = QStringLiteral("/opt/homebrew/bin/") + first;
        return stepName(record, input);
    };
    using Case = std::pair<const char*, std::function<bool()>>;
    const std::vector<Case> cases = {
        {"step: node --token m4gp7w is never node m4gp7w",
         [&] { return step("node --token m4gp7w") == u"node"; }},
        {"step: secret flag then script",
         [&] { return step("node --token m4gp7w worker.js") == u"node worker.js"; }},
        {"step: env secret in args",
         [&] { return !step("node API_TOKEN=zuv a.js").contains("zuv"); }},
        {"step: high-entropy arg",
         [&] { return step("node tkn_Wq83LmZpR2x7Vb9NcT4yHs61KdJf0GaEuQ5r") == u"node"; }},
        {"step: bun test", [&] { return step("bun test") == u"bun test"; }},
    };
    return SelfTestOutput::reportCases(QStringLiteral("redaction"), cases);
}

} // namespace BackgroundServices
