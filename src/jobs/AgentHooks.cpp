#include "jobs/AgentHooks.h"

#include "jobs/CodexHookKit.h"
#include "jobs/HookKits.h"
#include "jobs/HookSpool.h"
#include "jobs/SettingsFile.h"
#include "platform/Environment.h"
#include "platform/Paths.h"
#include "platform/Runtime.h"
#include "platform/SystemLog.h"

#include <cstdio>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

// The agent runs the helper for every event and gives it 5 seconds. It must never hang on an
// input that does not end, never leave an event others can read, and never let its own
// half-written file pass for an event: it keeps to its own limits (3 seconds, 1 MiB) and runs
// only the system's tools. Whatever it decides to do with an event given on standard input,
// it reads that input to its end first (within the same 3 seconds), so the agent writing it
// never meets a broken pipe. Its spool is the program's own folder: where something else
// stands at that path (a link), no event is written through it into the folder it names.
// Codex gives its event as the last argument; its standard input may be the person's
// terminal and is never read.
const QString AgentHooks::helperScript = QStringLiteral(
    "#!/bin/sh\n"
    "# Tolvenor: agent status. Drops the event for the app to read, private to you;\n"
    "# prints nothing, answers nothing, gives up after 3 seconds or 1 MiB.\n"
    "# Remove from the app's Settings.\n"
    "PATH=/usr/bin:/bin\n"
    "umask 077\n"
    "exec >/dev/null 2>&1\n"
    "agent=\"$1\"; [ $# -gt 0 ] && shift\n"
    "d=\"$HOME/Library/Application Support/Tolvenor/agent-events\"\n"
    "ok=\n"
    "mkdir -p \"$d\" && [ -d \"$d\" ] && [ ! -L \"$d\" ] && ok=1\n"
    "t=\"$d/.$agent-$$-$(date +%s).tmp\"\n"
    "if [ \"$agent\" = codex ]; then\n"
    "  [ -n \"$ok\" ] || exit 0\n"
    "  for last in \"$@\"; do :; done\n"
    "  printf '%s' \"$last\" > \"$t\" || { rm -f \"$t\"; exit 0; }\n"
    "elif [ -z \"$ok\" ]; then\n"
    "  timeout 3 cat > /dev/null\n"
    "  exit 0\n"
    "else\n"
    "  timeout 3 sh -c 'head -c 1048577 > \"$1\"; s=$?; cat > /dev/null || s=1; exit $s' sh "
    "\"$t\"\n"
    "  if [ $? -ne 0 ] || [ \"$(wc -c < \"$t\")\" -gt 1048576 ]; then\n"
    "    rm -f \"$t\"; exit 0\n"
    "  fi\n"
    "fi\n"
    "mv \"$t\" \"$d/$agent-$(date +%s)-$$.json\" || rm -f \"$t\"\n"
    "exit 0");

namespace {

QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

void logLine(const QString& line) {
    SystemLog::say(LOG_ERR, line);
}

// The helper goes only from folders that are ours: where the support folder or its hooks
// folder is a link, the folder it names is not ours to delete from, and the helper stays.
void removeHelper(const QString& supportFolder) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int support = ::open(QFile::encodeName(supportFolder).constData(), flags);
    if (support < 0) return;
    const int hooks = ::openat(support, "hooks", flags);
    ::close(support);
    if (hooks < 0) return;
    ::unlinkat(hooks, QFile::encodeName(HookKit::marker).constData(), 0);
    ::close(hooks);
}

const AgentHooks::State& absent() {
    static const AgentHooks::State state = AgentHooks::Absent{};
    return state;
}

} // namespace

// ---- status -------------------------------------------------------------------------------

AgentHooks::Status::Status(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries)
        set(e.agent, e.state);
}

const AgentHooks::State& AgentHooks::Status::of(const QString& agent) const {
    for (const Entry& e : entries_)
        if (e.agent == agent) return e.state;
    return absent();
}

void AgentHooks::Status::set(const QString& agent, State state) {
    for (Entry& e : entries_)
        if (e.agent == agent) {
            e.state = std::move(state);
            return;
        }
    entries_.push_back({agent, std::move(state)});
}

bool AgentHooks::Status::anyInstalled() const {
    for (const Entry& e : entries_)
        if (isInstalled(e.state)) return true;
    return false;
}

bool AgentHooks::Status::anyNotInstalled() const {
    for (const Entry& e : entries_)
        if (isNotInstalled(e.state)) return true;
    return false;
}

bool AgentHooks::Status::operator==(const Status& other) const {
    for (const Entry& e : entries_)
        if (other.of(e.agent) != e.state) return false;
    for (const Entry& e : other.entries_)
        if (of(e.agent) != e.state) return false;
    return true;
}

// ---- the installer ------------------------------------------------------------------------

AgentHooks::AgentHooks(QString home, std::optional<QString> codexHome)
    : AgentHooks(HookKit::Place{std::move(home), {}}, HookKits::all()) {
    if (codexHome) place_.movedFolders[CodexHookKit::id] = withoutTrailingSlashes(*codexHome);
}

AgentHooks::AgentHooks(HookKit::Place place, std::vector<const HookKit*> kits)
    : place_(std::move(place)), kits_(std::move(kits)) {
    place_.home = withoutTrailingSlashes(place_.home);
    for (auto& [agent, folder] : place_.movedFolders)
        folder = withoutTrailingSlashes(folder);
}

AgentHooks AgentHooks::live() {
    HookKit::Place place{Paths::home(), {}};
    for (const HookKit* kit : HookKits::all()) {
        const QString variable = kit->folderVariable();
        if (variable.isEmpty()) continue;
        const auto value = platform::Environment::current().value(variable);
        if (value && !value->isEmpty())
            place.movedFolders[kit->agent()] =
                QDir::cleanPath(QFileInfo(*value).absoluteFilePath());
    }
    return AgentHooks(std::move(place), HookKits::all());
}

std::optional<QString> AgentHooks::codexHome() const {
    const auto moved = place_.movedFolders.find(CodexHookKit::id);
    if (moved == place_.movedFolders.end()) return std::nullopt;
    return moved->second;
}

const HookKit* AgentHooks::kit(const QString& agent) const {
    for (const HookKit* k : kits_)
        if (k->agent() == agent) return k;
    return nullptr;
}

QString AgentHooks::folder(const QString& agent) const {
    const HookKit* k = kit(agent);
    return k ? k->folder(place_) : QString();
}

QString AgentHooks::settingsFile(const QString& agent) const {
    const HookKit* k = kit(agent);
    return k ? k->settingsFile(place_) : QString();
}

AgentHooks::State AgentHooks::state(const QString& agent) const {
    const HookKit* k = kit(agent);
    return k ? k->state(place_) : State(Absent{});
}

AgentHooks::Status AgentHooks::status() const {
    Status status;
    for (const HookKit* k : kits_)
        status.set(k->agent(), k->state(place_));
    return status;
}

std::optional<QString> AgentHooks::writeHelper() const {
    if (auto e = SettingsFile::makeFolder(supportFolder(), mode_t(0700))) return e;
    if (auto e = HookSpool::makeFolder(spoolFolder())) return e;
    if (auto e = SettingsFile::makeFolder(QFileInfo(helperPath()).absolutePath())) return e;
    return SettingsFile::writeAtomically(helperPath(), helperScript.toUtf8(), mode_t(0755));
}

std::optional<QString> AgentHooks::updateHelper() const {
    struct stat st {};
    if (::lstat(QFile::encodeName(helperPath()).constData(), &st) != 0) return std::nullopt;
    const SettingsFile::Read current = SettingsFile::read(helperPath());
    if (S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0755 &&
        current.status == SettingsFile::Read::Status::ok && current.bytes == helperScript.toUtf8())
        return std::nullopt;
    return writeHelper();
}

void AgentHooks::protectFolders() const {
    for (const QString& folder : {supportFolder(), spoolFolder()})
        SettingsFile::protectFolder(folder, mode_t(0700));
}

AgentHooks::Outcome AgentHooks::install(const QDateTime& now) const {
    if (auto e = writeHelper()) return {std::nullopt, *e};
    Report report;
    try {
        for (const HookKit* k : kits_) {
            const State state = k->state(place_);
            if (isNotInstalled(state))
                k->install(place_, report, now);
            else if (const Blocked* b = blockedState(state))
                report.blocked << b->reason;
        }
    } catch (const HookKit::Failure& f) {
        return {std::nullopt, f.description};
    }
    return {report, {}};
}

AgentHooks::Outcome AgentHooks::remove(const QDateTime& now) const {
    Report report;
    try {
        for (const HookKit* k : kits_)
            if (isInstalled(k->state(place_))) k->remove(place_, report, now);
    } catch (const HookKit::Failure& f) {
        return {std::nullopt, f.description};
    }
    // The helper stays while any agent's file may still name it, so no agent is left running
    // a missing program; each such file the person has to change first is reported with its
    // reason (one that cannot be read, or one this program would not edit).
    bool named = false;
    for (const HookKit* k : kits_) {
        if (!k->namesHelper(place_)) continue;
        named = true;
        const State state = k->state(place_);
        if (const Blocked* b = blockedState(state)) report.blocked << b->reason;
    }
    if (!named) removeHelper(supportFolder());
    return {report, {}};
}

AgentHooks::Outcome AgentHooks::installReporting(const QDateTime& now) const {
    if (Runtime::inert) return {Report{}, {}};
    Outcome outcome = install(now);
    if (!outcome) logLine(QStringLiteral("agent hooks install failed: ") + outcome.error);
    return outcome;
}

AgentHooks::Outcome AgentHooks::removeReporting(const QDateTime& now) const {
    if (Runtime::inert) return {Report{}, {}};
    Outcome outcome = remove(now);
    if (!outcome) logLine(QStringLiteral("agent hooks removal failed: ") + outcome.error);
    return outcome;
}
