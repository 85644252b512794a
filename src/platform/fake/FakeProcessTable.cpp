/*
 * Keeps processes in a map from pid to Process, plus program stamps for the processes given a
 * whole command line, both under one mutex. put, erase and clear keep the two maps in step.
 * readAll marks stamped readings as cut, and wholeCommand answers only for the stamp currently
 * held.
 */
#include "platform/fake/FakeProcessTable.h"

namespace platform {

void FakeProcessTable::put(int32_t pid, Process p) {
    std::lock_guard lock(mutex_);
    // A fresh stamp on every put, so a stamp read before the process was replaced no longer
    // matches in wholeCommand. A process without a whole command loses any old stamp.
    if (p.wholeCommand)
        stamps_[pid] = newProgramStamp();
    else
        stamps_.erase(pid);
    procs_[pid] = std::move(p);
    forgetPasses();
}

void FakeProcessTable::erase(int32_t pid) {
    std::lock_guard lock(mutex_);
    procs_.erase(pid);
    stamps_.erase(pid);
    forgetPasses();
}

void FakeProcessTable::clear() {
    std::lock_guard lock(mutex_);
    procs_.clear();
    stamps_.clear();
    forgetPasses();
}

std::vector<int32_t> FakeProcessTable::pids() {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> out;
    for (const auto& [pid, _] : procs_) out.push_back(pid);
    return out;
}

std::optional<ProcessIdentity> FakeProcessTable::identity(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.identity;
}

std::optional<QString> FakeProcessTable::executablePath(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.path;
}

std::optional<QString> FakeProcessTable::workingFolder(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.cwd;
}

std::optional<ResourceUsage> FakeProcessTable::resourceUsage(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.usage;
}

std::optional<QString> FakeProcessTable::commandLine(int32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = procs_.find(pid);
    if (it == procs_.end()) return std::nullopt;
    return it->second.command;
}

std::optional<std::vector<ProcessReading>> FakeProcessTable::readAll(size_t limit) {
    auto readings = ProcessTable::readAll(limit);
    // A failed base read is passed on unchanged, and the mutex is taken only after the base call
    // returns.
    if (!readings) return readings;
    std::lock_guard lock(mutex_);
    for (ProcessReading& r : *readings) {
        // Only pids with a stamp, that is, those given a whole command line, get the stamp and the
        // cut mark; other readings keep what the base read gave.
        if (const auto stamp = stamps_.find(r.pid); stamp != stamps_.end()) {
            r.programStamp = stamp->second;
            r.commandCut = true;
        }
    }
    return readings;
}

bool FakeProcessTable::wholeCommand(int32_t pid, uint64_t programStamp, WholeCommand& into,
                                    bool arguments) {
    std::lock_guard lock(mutex_);
    const auto stamp = stamps_.find(pid);
    // An unknown pid or a stamp from before the latest put gives false and does not count as a
    // read.
    if (stamp == stamps_.end() || stamp->second != programStamp) return false;
    ++wholeReads_;
    // A stamp exists only when wholeCommand was set, and erase and clear drop it with the process,
    // so at() finds the entry and the optional holds a value.
    into.command = *procs_.at(pid).wholeCommand;
    // Arguments are split on single spaces with empty parts dropped, so "a  b" gives ["a","b"];
    // without the flag they stay empty.
    into.arguments = arguments ? into.command.split(u' ', Qt::SkipEmptyParts) : QStringList();
    return true;
}

int FakeProcessTable::wholeReads() const {
    std::lock_guard lock(mutex_);
    return wholeReads_;
}

} // namespace platform
