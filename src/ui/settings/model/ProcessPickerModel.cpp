#include "ui/settings/model/ProcessPickerModel.h"

#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "process/ProcessNames.h"
#include "process/ProcInfo.h"

#include <algorithm>
#include <set>
#include <vector>

namespace ProcessPickerModel {
namespace {

// The picker reads at most this many processes.
constexpr size_t kMaxProcesses = 4096;
// The kernel's threads are all children of its thread maker, which runs as pid 2 under this
// name; in a container pid 2 is an ordinary program, whose children stay.
constexpr int32_t kKernelThreadParent = 2;
const QString kKernelThreadParentName = QStringLiteral("kthreadd");

// The path a program was started from, without the mark the kernel adds once that file is gone.
QString startedFrom(const QString& executable) {
    static const QString deleted = QStringLiteral(" (deleted)");
    return executable.endsWith(deleted) ? executable.chopped(deleted.size()) : executable;
}

} // namespace

bool isPickable(const std::optional<QString>& executable) {
    if (!executable) return false;
    const QString path = startedFrom(*executable);
    // "anon_inode:…", "[…]" and the like: no file at all.
    if (!path.startsWith(u'/')) return false;
    if (path.startsWith(QLatin1String("/dev/shm/"))) return false;
    // A file name is needed to name the program.
    if (path.endsWith(u'/')) return false;
    return !ProcessNames::prettyName(path).startsWith(QLatin1String("memfd:"));
}

QStringList runningNames() {
    platform::ProcessTable& table = platform::ProcessTable::current();
    std::vector<int32_t> pids = table.pids();
    if (pids.size() > kMaxProcesses) pids.resize(kMaxProcesses);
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

QStringList filtered(const QStringList& names, const QString& search) {
    if (search.isEmpty()) return names;
    QStringList out;
    for (const QString& name : names)
        if (name.contains(search, Qt::CaseInsensitive)) out << name;
    return out;
}

bool isPicked(const QStringList& picked, const QString& name) {
    return picked.contains(name, Qt::CaseSensitive);
}

QStringList toggled(const QStringList& picked, const QString& name, bool on) {
    QStringList out = picked;
    if (on)
        out << name;
    else
        out.removeAll(name);
    return out;
}

QString countText(const QStringList& picked) {
    return QString::number(picked.size()) + QStringLiteral(" picked");
}

} // namespace ProcessPickerModel
