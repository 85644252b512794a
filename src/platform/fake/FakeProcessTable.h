#pragma once
#include "platform/ProcessTable.h"

#include <map>
#include <mutex>

namespace platform {

// An in-memory process table that tests fill and change.
class FakeProcessTable : public ProcessTable {
public:
    struct Process {
        ProcessIdentity identity;
        std::optional<QString> path;
        std::optional<QString> cwd;
        std::optional<ResourceUsage> usage = ResourceUsage{};
        std::optional<QString> command = std::nullopt;
    };

    void put(int32_t pid, Process p);
    void erase(int32_t pid);
    void clear();

    std::vector<int32_t> pids() override;
    std::optional<ProcessIdentity> identity(int32_t pid) override;
    std::optional<QString> executablePath(int32_t pid) override;
    std::optional<QString> workingFolder(int32_t pid) override;
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override;
    std::optional<QString> commandLine(int32_t pid) override;

private:
    std::mutex mutex_;
    std::map<int32_t, Process> procs_;
};

} // namespace platform
