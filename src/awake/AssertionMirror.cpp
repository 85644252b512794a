#include "awake/AssertionMirror.h"

#include "platform/PlatformFacts.h"
#include "platform/ProcessTable.h"
#include "platform/SleepHolders.h"
#include "platform/Paths.h"
#include "process/ProcInfo.h"
#include "process/ProcessNames.h"

#include <algorithm>
#include <optional>
#include <QStringList>
#include <unistd.h>

namespace AssertionMirror {
namespace {

QString lastComponent(const QString& path) {
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.constLast();
}

// Programs that hold the machine awake for the command they run: the hold stands for whatever
// started them. `caffeinate` is the classic one; `systemd-inhibit` does the same here.
bool isKeepAwakeWrapper(const QString& name) {
    return name == QStringLiteral("caffeinate") || name == QStringLiteral("systemd-inhibit");
}

// A parent that launched nothing of its own: pid 1, or the user's service manager that adopted
// an orphan.
bool isAdoptiveParent(int32_t ppid, const QString& parentPath) {
    return ppid <= 1 || lastComponent(parentPath) == QLatin1String(PlatformFacts::subreaper);
}

std::optional<Holder> resolveUserWorkload(int32_t pid) {
    const auto path = ProcInfo::executablePath(pid);
    if (!path) return std::nullopt;

    const QString base = lastComponent(*path);
    if (isKeepAwakeWrapper(base)) {
        const int32_t ppid = ProcInfo::parent(pid).value_or(0);
        if (ppid > 1) {
            const auto parentPath = ProcInfo::executablePath(ppid);
            if (parentPath && !isAdoptiveParent(ppid, *parentPath))
                return Holder{ppid, ProcessNames::prettyName(*parentPath)};
        }
        return Holder{pid, base};
    }

    if (Paths::isSystem(*path, Paths::SystemScope::admin)) return std::nullopt;
    const auto identity = platform::ProcessTable::current().identity(pid);
    if (!identity || identity->uid != uint32_t(::getuid())) return std::nullopt;
    return Holder{pid, ProcessNames::prettyName(*path)};
}

} // namespace

std::vector<Holder> workloadHolders(int32_t excluding) {
    std::vector<Holder> out;
    for (int32_t pid : platform::SleepHolders::current().holders()) {
        if (pid == excluding) continue;
        const auto holder = resolveUserWorkload(pid);
        if (!holder) continue;
        if (std::find(out.begin(), out.end(), *holder) == out.end()) out.push_back(*holder);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Holder& a, const Holder& b) { return a.name < b.name; });
    return out;
}

} // namespace AssertionMirror
