#pragma once
// What a reader of the process table worked out of each process, kept while the table's stamp
// of that pid stays (the same program, `ProcessReading::programStamp`), so that a pass costs a
// look-up per process and a process is worked out once. Bounded in bytes: a memo that would
// hold more starts again (the table turned over many times). Safe from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform {

template <typename T> class StampMemo {
public:
    // `extraBytes` tells what a value holds beyond its own size (the text of a string).
    explicit StampMemo(size_t maxBytes, std::function<size_t(const T&)> extraBytes = {})
        : maxBytes_(maxBytes), extraBytes_(std::move(extraBytes)) {}

    // What was kept for `pid` under `stamp`; nothing for another stamp, or for stamp 0 (a
    // table that cannot tell).
    std::optional<T> find(int32_t pid, uint64_t stamp) const {
        if (stamp == 0) return std::nullopt;
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(pid);
        if (it == entries_.end() || it->second.stamp != stamp) return std::nullopt;
        return it->second.value;
    }

    void keep(int32_t pid, uint64_t stamp, T value) {
        if (stamp == 0) return;
        const size_t size = entryBytes + (extraBytes_ ? extraBytes_(value) : 0);
        std::lock_guard lock(mutex_);
        if (const auto it = entries_.find(pid); it != entries_.end()) {
            bytes_ -= it->second.bytes;
            entries_.erase(it);
        }
        if (bytes_ + size > maxBytes_) {
            entries_.clear();
            bytes_ = 0;
        }
        if (size > maxBytes_) return;
        entries_.emplace(pid, Entry{stamp, size, std::move(value)});
        bytes_ += size;
    }

    // The bytes kept now, as counted against the bound.
    size_t bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    struct Entry {
        uint64_t stamp = 0;
        size_t bytes = 0;
        T value;
    };
    // A map node (key, entry, link, cached hash, the allocator's header) and its bucket.
    static constexpr size_t entryBytes = sizeof(int32_t) + sizeof(Entry) + 5 * sizeof(void*);

    const size_t maxBytes_;
    const std::function<size_t(const T&)> extraBytes_;
    mutable std::mutex mutex_;
    std::unordered_map<int32_t, Entry> entries_;
    size_t bytes_ = 0;
};

} // namespace platform
