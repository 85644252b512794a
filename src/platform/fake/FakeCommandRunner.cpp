/*
 * Records every run call under the mutex, then answers from the fixed answers, newest first, or
 * else from the handler; endAll only counts its calls.
 */
#include "platform/fake/FakeCommandRunner.h"

namespace platform {

void FakeCommandRunner::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void FakeCommandRunner::answer(const QString& path, const QByteArray& output, int status) {
    std::lock_guard lock(mutex_);
    answers_.push_back({path, CommandResult{output, status}});
}

std::vector<FakeCommandRunner::Call> FakeCommandRunner::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<CommandResult> FakeCommandRunner::run(const QString& path, const QStringList& args,
                                                    int) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({path, args});
        // Searched from the back, so a later answer for the same path wins over an earlier one.
        for (auto it = answers_.rbegin(); it != answers_.rend(); ++it)
            if (it->first == path) return it->second;
        // The handler is copied out and called after the lock is released, so a handler that calls
        // back into this fake does not block on the mutex.
        handler = handler_;
    }
    if (handler) return handler(path, args);
    // No matching answer and no handler: the command reads as not run.
    return std::nullopt;
}

void FakeCommandRunner::endAll() {
    std::lock_guard lock(mutex_);
    ++endAllCalls_;
}

int FakeCommandRunner::endAllCalls() const {
    std::lock_guard lock(mutex_);
    return endAllCalls_;
}

} // namespace platform
