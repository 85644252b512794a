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
        // A process given its whole command line reads as one the table cut: `command` is the
        // start kept, the pass marks it cut and stamps its program (anew on every `put`), and
        // `wholeCommand` gives this line (its words as the arguments) while that stamp stands.
        std::optional<QString> wholeCommand = std::nullopt;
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
    std::optional<std::vector<ProcessReading>> readAll(size_t limit) override;
    bool wholeCommand(int32_t pid, uint64_t programStamp, WholeCommand& into,
                      bool arguments = false) override;
    // How many whole command lines were given.
    int wholeReads() const;

private:
    mutable std::mutex mutex_;
    std::map<int32_t, Process> procs_;
    std::map<int32_t, uint64_t> stamps_; // of the processes given a whole command line
    int wholeReads_ = 0;
};

} // namespace platform
