#include "platform/ProcessTable.h"

#include <QDateTime>

namespace platform {

std::optional<std::vector<ProcessReading>> ProcessTable::readAll(size_t limit) {
    std::vector<int32_t> listed = pids();
    if (listed.empty()) return std::nullopt;
    if (listed.size() > limit) listed.resize(limit);
    std::vector<ProcessReading> out;
    out.reserve(listed.size());
    for (int32_t pid : listed) {
        auto usage = resourceUsage(pid);
        if (!usage) continue;
        ProcessReading r;
        r.pid = pid;
        r.usage = *usage;
        if (auto id = identity(pid)) {
            r.ppid = id->ppid;
            r.shortName = id->shortName;
            r.age = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - id->startTime;
        }
        r.path = executablePath(pid);
        r.cwd = workingFolder(pid);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace platform
