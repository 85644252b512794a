#pragma once
#include "platform/CommandRunner.h"

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Answers commands from a handler that the test gives, and records every call.
class FakeCommandRunner : public CommandRunner {
public:
    struct Call {
        QString path;
        QStringList args;
    };
    using Handler = std::function<std::optional<CommandResult>(const QString&, const QStringList&)>;

    explicit FakeCommandRunner(Handler handler = {}) : handler_(std::move(handler)) {}
    void setHandler(Handler handler);
    // Convenience: every call to `path` answers `output` with `status`.
    void answer(const QString& path, const QByteArray& output, int status = 0);

    std::vector<Call> calls() const;
    std::optional<CommandResult> run(const QString& path, const QStringList& args,
                                     int timeoutMs) override;
    void endAll() override;
    // How many times the program asked every child to end.
    int endAllCalls() const;

private:
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<std::pair<QString, CommandResult>> answers_;
    std::vector<Call> calls_;
    int endAllCalls_ = 0;
};

} // namespace platform
