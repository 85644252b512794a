/*
 * Wraps the real Linux process table so that it shows only processes whose parent is this test
 * program. Every pid query first checks the parent through the real table's identity(). A pid
 * outside that set gets nullopt or false, as if it did not exist. Whole-table reads are filtered
 * the same way. The object installs itself as the program's process table for its lifetime.
 */
#include "support/OwnChildrenTable.h"

#include <algorithm>
#include <unistd.h>

OwnChildrenTable::OwnChildrenTable() {
    platform::ProcessTable::install(this);
}

OwnChildrenTable::~OwnChildrenTable() {
    platform::ProcessTable::install(nullptr);
}

bool OwnChildrenTable::isOwnChild(int32_t pid) {
    const auto id = real_.identity(pid);
    // Only direct children count, so grandchildren, and pids the real table cannot identify, are
    // left out.
    return id && id->ppid == int32_t(::getpid());
}

std::vector<int32_t> OwnChildrenTable::pids() {
    std::vector<int32_t> all = real_.pids();
    // Filters the real pid list through the same check that each single-pid query uses.
    std::erase_if(all, [this](int32_t pid) { return !isOwnChild(pid); });
    return all;
}

std::optional<platform::ProcessIdentity> OwnChildrenTable::identity(int32_t pid) {
    return isOwnChild(pid) ? real_.identity(pid) : std::nullopt;
}

std::optional<QString> OwnChildrenTable::executablePath(int32_t pid) {
    return isOwnChild(pid) ? real_.executablePath(pid) : std::nullopt;
}

std::optional<QString> OwnChildrenTable::workingFolder(int32_t pid) {
    return isOwnChild(pid) ? real_.workingFolder(pid) : std::nullopt;
}

std::optional<platform::ResourceUsage> OwnChildrenTable::resourceUsage(int32_t pid) {
    return isOwnChild(pid) ? real_.resourceUsage(pid) : std::nullopt;
}

std::optional<std::vector<platform::ProcessReading>> OwnChildrenTable::readAll(size_t limit) {
    auto all = real_.readAll(passLimit);
    if (!all) return std::nullopt;
    // Drops readings without a parent id as well as readings whose parent differs.
    std::erase_if(*all, [](const platform::ProcessReading& r) {
        return r.ppid != std::optional<int32_t>(int32_t(::getpid()));
    });
    // The limit is applied after filtering, so it counts only this program's children.
    if (all->size() > limit) all->resize(limit);
    return all;
}

std::optional<QString> OwnChildrenTable::commandLine(int32_t pid) {
    return isOwnChild(pid) ? real_.commandLine(pid) : std::nullopt;
}

bool OwnChildrenTable::wholeCommand(int32_t pid, uint64_t programStamp,
                                    platform::WholeCommand& into, bool arguments) {
    // The check runs first, so the real table never fills `into` for a process that is not a
    // child.
    return isOwnChild(pid) && real_.wholeCommand(pid, programStamp, into, arguments);
}
