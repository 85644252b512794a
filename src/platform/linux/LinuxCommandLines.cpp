/*
 * Maps pids to command lines through the current process table. of() prefers the newest shared
 * pass while it is no older than ProcessTable::sharedPassAge and reads each remaining pid by
 * itself. known() answers only from that pass, whatever its age. A pid with no command line is
 * left out of either map.
 */
#include "platform/linux/LinuxCommandLines.h"

#include "platform/ProcessTable.h"

namespace platform {

std::map<int32_t, QString> LinuxCommandLines::of(const std::vector<int32_t>& pids) {
    std::map<int32_t, QString> out;
    if (pids.empty()) return out;
    ProcessTable& table = ProcessTable::current();
    auto pass = table.latest();
    // An old pass may name a pid that has since been reused by another program.
    if (pass && pass->ageSeconds() > ProcessTable::sharedPassAge) pass.reset();
    for (int32_t pid : pids) {
        // A pid listed twice is looked up once.
        if (out.count(pid)) continue;
        const ProcessReading* r = pass ? pass->find(pid) : nullptr;
        if (r && r->command) {
            out[pid] = *r->command;
        } else if (auto line = table.commandLine(pid)) {
            out[pid] = std::move(*line);
        }
    }
    return out;
}

std::map<int32_t, QString> LinuxCommandLines::known(const std::vector<int32_t>& pids) {
    std::map<int32_t, QString> out;
    const auto pass = ProcessTable::current().latest();
    if (!pass) return out;
    for (int32_t pid : pids)
        if (const ProcessReading* r = pass->find(pid); r && r->command) out[pid] = *r->command;
    return out;
}

} // namespace platform
