/*
 * Provides the shared parts of the process table: a default full read built from the single-fact
 * calls, and a cache of the newest pass that concurrent readers share. latestMutex_ guards only
 * the cached pointer, while passMutex_ makes one caller read at a time.
 */
#include "platform/ProcessTable.h"

#include <algorithm>
#include <atomic>
#include <QDateTime>

namespace platform {

std::optional<std::vector<ProcessReading>> ProcessTable::readAll(size_t limit) {
    std::vector<int32_t> listed = pids();
    if (listed.empty()) return std::nullopt;
    // Extra pids are dropped from the end, so only the first `limit` listed are read. An empty
    // listing counts as failure.
    if (listed.size() > limit) listed.resize(limit);
    std::vector<ProcessReading> out;
    out.reserve(listed.size());
    for (int32_t pid : listed) {
        auto usage = resourceUsage(pid);
        if (!usage) continue;
        ProcessReading r;
        r.pid = pid;
        r.usage = *usage;
        // A process whose identity is unreadable is still kept, with its identity fields left
        // absent.
        if (auto id = identity(pid)) {
            r.ppid = id->ppid;
            r.shortName = id->shortName;
            // For example, now 1000.5 s and a start at 990.0 s gives an age of 10.5 s.
            r.age = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - id->startTime;
            r.uid = id->uid;
            r.startTime = id->startTime;
            r.stopped = id->stopped;
        }
        r.path = executablePath(pid);
        r.cwd = workingFolder(pid);
        r.command = commandLine(pid);
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<QString> ProcessTable::commandLine(int32_t) {
    return std::nullopt;
}

bool ProcessTable::wholeCommand(int32_t, uint64_t, WholeCommand&, bool) {
    return false;
}

const QString& ProcessTable::cutMark() {
    static const QString mark(QChar(0x2026));
    return mark;
}

uint64_t ProcessTable::newProgramStamp() {
    static std::atomic<uint64_t> last{0};
    // Starting at 0 with pre-increment means the first stamp is 1 and 0 is never handed out.
    return ++last;
}

const ProcessReading* ProcessPass::find(int32_t pid) const {
    auto it = index_.find(pid);
    return it == index_.end() ? nullptr : &processes[it->second];
}

std::shared_ptr<const ProcessPass> ProcessPass::of(std::vector<ProcessReading> processes) {
    auto pass = std::make_shared<ProcessPass>();
    pass->takenAt = std::chrono::steady_clock::now();
    pass->processes = std::move(processes);
    pass->buildIndex();
    return pass;
}

void ProcessPass::buildIndex() {
    index_.clear();
    index_.reserve(processes.size());
    // If a pid appears twice, emplace keeps its first position.
    for (size_t i = 0; i < processes.size(); ++i)
        index_.emplace(processes[i].pid, i);
}

double ProcessPass::ageSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - takenAt).count();
}

std::shared_ptr<const ProcessPass> ProcessTable::latest() const {
    std::lock_guard lock(latestMutex_);
    return latest_;
}

void ProcessTable::forgetPasses() {
    std::lock_guard lock(latestMutex_);
    latest_.reset();
}

std::optional<ProcessIdentity> ProcessTable::recentIdentity(int32_t pid) {
    if (const auto newest = latest(); newest && newest->ageSeconds() <= sharedPassAge) {
        const ProcessReading* r = newest->find(pid);
        // The cached reading is used only when all four optional identity fields were read;
        // otherwise the identity is read now.
        if (r && r->ppid && r->uid && r->shortName && r->startTime)
            return ProcessIdentity{*r->ppid, *r->uid, *r->shortName, *r->startTime, r->stopped};
    }
    return identity(pid);
}

std::shared_ptr<const ProcessPass> ProcessTable::pass(double maxAgeSeconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point asked = Clock::now();
    const auto oldest = asked - std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(std::max(0.0, maxAgeSeconds)));
    auto youngEnough = [&](const std::shared_ptr<const ProcessPass>& p) {
        return p && p->takenAt >= oldest;
    };
    if (auto newest = latest(); youngEnough(newest)) return newest;
    std::lock_guard reading(passMutex_);
    // Someone else may have read the table while this caller waited: a pass begun after the
    // ask serves it as well as its own would.
    if (auto newest = latest(); youngEnough(newest)) return newest;
    auto fresh = std::make_shared<ProcessPass>();
    // The pass is stamped before reading, so its age counts from the start of the read.
    fresh->takenAt = Clock::now();
    auto readings = readAll(passLimit);
    // On failure the cached pass stays as it was.
    if (!readings) return nullptr;
    fresh->processes = std::move(*readings);
    fresh->buildIndex();
    // passMutex_ is still held here, so the lock order is always passMutex_ then latestMutex_.
    std::lock_guard lock(latestMutex_);
    latest_ = fresh;
    return fresh;
}

} // namespace platform
