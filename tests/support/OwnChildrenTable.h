#pragma once
// The real process table with only this test program's own children in it, installed as the
// table the program reads for as long as it lives. Tests that read the whole table run while
// the person's agents, another copy of the program and other test programs run beside them;
// none of those may change what such a test sees.

#include "platform/linux/LinuxProcessTable.h"

class OwnChildrenTable : public platform::ProcessTable {
public:
    OwnChildrenTable();
    ~OwnChildrenTable() override;

    std::vector<int32_t> pids() override;
    std::optional<platform::ProcessIdentity> identity(int32_t pid) override;
    std::optional<QString> executablePath(int32_t pid) override;
    std::optional<QString> workingFolder(int32_t pid) override;
    std::optional<platform::ResourceUsage> resourceUsage(int32_t pid) override;
    std::optional<std::vector<platform::ProcessReading>> readAll(size_t limit) override;
    std::optional<QString> commandLine(int32_t pid) override;
    bool wholeCommand(int32_t pid, uint64_t programStamp, platform::WholeCommand& into,
                      bool arguments = false) override;

private:
    bool isOwnChild(int32_t pid);

    platform::LinuxProcessTable real_;
};
