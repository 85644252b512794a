#pragma once
// Reads the progress file (".agent-status.json") that a coding agent may keep in the root of
// its worktree. The program never writes it; every call reads it afresh.

#include "workspace/WorktreeProgress.h"

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <variant>

namespace AgentStatusReader {

// The answer for one worktree.
class FileState {
public:
    struct Ok {
        WorktreeProgress progress;
        bool operator==(const Ok&) const = default;
    };
    struct None { // nothing to read: missing, a folder, or not permitted
        bool operator==(const None&) const = default;
    };
    struct Unreadable { // there, but holding no progress (a torn write, not an object, ...)
        bool operator==(const Unreadable&) const = default;
    };

    static FileState ok(WorktreeProgress progress) { return FileState(Ok{std::move(progress)}); }
    static FileState none() { return FileState(None{}); }
    static FileState unreadable() { return FileState(Unreadable{}); }

    // The progress of an `ok` answer, else null.
    const WorktreeProgress* progress() const {
        const Ok* o = std::get_if<Ok>(&value_);
        return o ? &o->progress : nullptr;
    }
    bool isNone() const { return std::holds_alternative<None>(value_); }
    bool isUnreadable() const { return std::holds_alternative<Unreadable>(value_); }

    bool operator==(const FileState&) const = default;

private:
    explicit FileState(std::variant<Ok, None, Unreadable> value) : value_(std::move(value)) {}
    std::variant<Ok, None, Unreadable> value_;
};

// The progress file of the worktree rooted at `root`.
FileState state(const QString& root);

// The progress in the file's bytes; absent when they hold none. `fileDate` stands in for a
// missing or unparsable "updatedAt".
std::optional<WorktreeProgress> parse(const QByteArray& bytes,
                                      const std::optional<QDateTime>& fileDate);

bool selfTest();

} // namespace AgentStatusReader
