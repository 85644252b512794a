#pragma once
#include "platform/CommandRunner.h"

#include <mutex>
#include <set>
#include <sys/types.h>

namespace platform {

// Runs programs in a process group of their own. A child is killed when the thread that
// started it dies (so a killed program leaves no tool behind, blocked on a pipe for good), and
// `endAll` ends every group still running.
class LinuxCommandRunner : public CommandRunner {
public:
    std::optional<CommandResult> run(const QString& path, const QStringList& args,
                                     int timeoutMs) override;
    void endAll() override;

private:
    std::mutex mutex_;
    std::set<pid_t> groups_; // the groups of the children running now
    bool ending_ = false;
};

} // namespace platform
