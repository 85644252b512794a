/*
 * Finds the dev servers in one process sample. One scan lists the TCP listeners of all processes.
 * Those that pass the folder and bundle tests become candidates. The full command lines of all
 * candidates are fetched in one call. Each candidate then gets its family's summed memory and CPU,
 * its checkout, its kind, its sorted ports, its abbreviated folder, its start time and, for Expo,
 * its dev-client scheme. Servers are ordered by project, checkout and first port.
 */
#include "workspace/DevServers.h"

#include "platform/PlatformFacts.h"
#include "platform/Paths.h"
#include "process/ProcInfo.h"
#include "process/ProcTree.h"
#include "process/Shell.h"
#include "workspace/Checkout.h"
#include "workspace/ExpoProject.h"
#include "workspace/Listening.h"
#include "workspace/WorktreeProcesses.h"

#include <algorithm>
#include <set>

namespace DevServers {
namespace {

// 1024³ bytes, so a footprint of 536870912 bytes adds 0.5 GiB.
constexpr double kBytesPerGiB = 1073741824.0;

// Text order by Unicode code points (UTF-16 order differs above the surrogate range).
bool codePointLess(const QString& a, const QString& b) {
    // Compares the code point lists lexicographically, so a name that is a prefix of another sorts
    // first.
    return a.toUcs4() < b.toUcs4();
}

} // namespace

// Tries the command line (with the pid), then the executable path, then the name, and returns the
// first non-empty classification; with none, the raw process name is the kind, which can be empty.
QString kind(const std::optional<QString>& command, const ProcRecord& record) {
    if (command && !command->isEmpty()) {
        const QString k = WorktreeProcesses::classify(record.pid, *command);
        if (!k.isEmpty()) return k;
    }
    if (!record.path.isEmpty()) {
        const QString k = WorktreeProcesses::classify(record.path);
        if (!k.isEmpty()) return k;
    }
    if (!record.name.isEmpty()) {
        const QString k = WorktreeProcesses::classify(record.name);
        if (!k.isEmpty()) return k;
    }
    return record.name;
}

// With home "/Users/a": "/Users/a" gives "~" and "/Users/a/src/x" gives "~/src/x". "/Users/ab"
// stays as it is, because the home folder must be followed by a slash.
QString abbreviated(const QString& folder, const QString& home) {
    if (folder == home) return QStringLiteral("~");
    if (folder.startsWith(home + u'/')) return u'~' + folder.mid(home.size());
    return folder;
}

std::vector<DevServer> gather(const std::map<int32_t, ProcRecord>& records) {
    // No pid list means every process's listeners, read once for the whole sample.
    const Listening::Result listening = Listening::scan(std::nullopt);
    const QString home = Paths::home();
    const QString inHome = home + u'/';
    const QString library = home + QStringLiteral("/Library/");

    // Only the person's own project folders hold dev servers; applications never do.
    std::vector<int32_t> candidates;
    for (const auto& [pid, ports] : listening.ports) {
        const auto it = records.find(pid);
        // Listeners missing from the sample or without a known working folder drop out here, which
        // lets the loop below use `records.at` and `*record.cwd` without further checks.
        if (it == records.end() || !it->second.cwd) continue;
        const QString& cwd = *it->second.cwd;
        // The trailing slash in `inHome` keeps out the home folder itself and any sibling whose
        // name only begins with it.
        if (!cwd.startsWith(inHome) || cwd.startsWith(library) ||
            PlatformFacts::isProgramDataFolder(cwd))
            continue;
        if (it->second.path.contains(QStringLiteral(".app/"))) continue;
        candidates.push_back(pid);
    }
    // Nothing qualifies, so no command-line lookup is run.
    if (candidates.empty()) return {};

    const std::map<int32_t, QString> commands = Shell::commands(candidates);
    const ProcTree tree(records);
    const std::set<int32_t> candidateSet(candidates.begin(), candidates.end());

    std::vector<DevServer> out;
    for (int32_t pid : candidates) {
        const ProcRecord& record = records.at(pid);
        const QString& cwd = *record.cwd;
        DevServer s;
        s.pid = pid;

        // A server started by another server counts as its own, not in its parent's sums.
        std::set<int32_t> others = candidateSet;
        // Every other candidate is handed to `family` as `others`; each candidate gets its own
        // copy.
        others.erase(pid);
        for (const ProcRecord& member : tree.family(pid, others)) {
            s.gb += double(member.footprint) / kBytesPerGiB;
            s.cpu += member.cpu;
        }

        // The checkout fields stay absent when the folder is in no checkout.
        if (auto c = Checkout::at(cwd)) {
            s.project = c->project;
            s.checkout = c->checkout;
            s.branch = c->branch();
            s.subdir = c->subdir;
            s.root = c->root;
        }
        const auto command = commands.find(pid);
        s.kind =
            kind(command != commands.end() ? std::optional(command->second) : std::nullopt, record);
        // The ports arrive without duplicates in first-seen order; sorting makes them ascending as
        // `DevServer` requires.
        s.ports = listening.ports.at(pid);
        std::sort(s.ports.begin(), s.ports.end());
        s.exposed = listening.exposed.count(pid) > 0;
        s.dir = abbreviated(cwd, home);
        s.startedAt = ProcInfo::startTime(pid);
        if (s.kind == u"Expo") s.devClient = ExpoProject::devClientScheme(cwd);
        out.push_back(std::move(s));
    }

    // The stable sort keeps servers that compare equal in candidate order. A missing project
    // becomes "~", so "api" sorts before a server with no project.
    std::stable_sort(out.begin(), out.end(), [](const DevServer& a, const DevServer& b) {
        // No project sorts after every name ("~" follows letters and digits).
        const QString pa = a.project.value_or(QStringLiteral("~"));
        const QString pb = b.project.value_or(QStringLiteral("~"));
        if (pa != pb) return codePointLess(pa, pb);
        // A missing checkout compares as empty and so comes before any named checkout of the same
        // project.
        const QString ca = a.checkout.value_or(QString()), cb = b.checkout.value_or(QString());
        if (ca != cb) return codePointLess(ca, cb);
        // A server without ports would compare as port 0 and come first.
        const int fa = a.ports.empty() ? 0 : a.ports.front();
        const int fb = b.ports.empty() ? 0 : b.ports.front();
        return fa < fb;
    });
    return out;
}

} // namespace DevServers
